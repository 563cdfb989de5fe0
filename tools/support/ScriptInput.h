// The script language the window tools share (wintrace, skinlab): comments, tokens and escapes, key
// names, and the input and time commands that drive the headless backend and the virtual clock.
#pragma once

#include <string>
#include <vector>

#include "GdiTypes.h"

namespace toolscript {

// The line without its comment ('#' outside double quotes).
std::string StripComment(const std::string& raw);
// Blank-separated tokens; double quotes group blanks into a token and are removed.
std::vector<std::string> Tokens(const std::string& raw);
// \xHH, \n, \r, \t and \\ as bytes.
std::string Unescape(const std::string& s);
// Bytes outside valid UTF-8 and control characters as escapes (the reverse of Unescape for printing).
std::string Escape(const std::string& s);
// The text cut at each Sep ("a|b|c" as a, b, c); an empty text is no field, or one empty field where
// EmptyIsField.
std::vector<std::string> Split(const std::string& Text, char Sep, bool EmptyIsField = false);
// The text after the command word (one blank skipped; surrounding double quotes removed).
std::string RestOf(const std::string& raw, const std::string& cmd);
// The virtual key of a key name (A-Z, 0-9, F1-F12, Escape, Enter, Tab, Space, Back, Delete, Insert, Left,
// Up, Right, Down, Home, End, PgUp or Prior, PgDn or Next, Add, Subtract, Multiply, Alt, Shift, Ctrl); 0 for other names.
WORD KeyOfName(const std::string& name);
// A number token (decimal or 0x hexadecimal); throws std::invalid_argument("not a number: T").
int Number(const std::vector<std::string>& t, size_t i);

// Runs an input or time command: move X Y, press X Y [right|middle], release X Y [right|middle],
// click X Y [right|middle], dblclick X Y, mclick X Y, wheel X Y DELTA, key KEY [shift] [ctrl] [alt],
// type TEXT, alt, advance MS, pump. False for any other command; std::invalid_argument for bad operands.
// Input is queued and consumed by the next pumping.
bool RunInputCommand(const std::vector<std::string>& t, const std::string& raw);
// Whether the command only queues input (the caller need not print what happened yet).
bool QueuesInput(const std::string& cmd);
// The usage lines of the input and time commands.
extern const char* InputUsage;

}   // namespace toolscript
