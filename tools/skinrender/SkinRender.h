// skinrender: the skin drawing core on the command line (shared parts of the commands).
#pragma once

#include <map>
#include <string>

class TBitmap;

// "--name value" pairs and lone flags ("--region" -> "1") after the command word.
using TOptions = std::map<std::string, std::string>;

int Usage();
// Writes the picture as a PNG: with its alpha when WithAlpha, else opaque.
void SavePng(TBitmap& Picture, const std::string& File, bool WithAlpha);
// "WxH" -> width and height (false when it is not two positive integers).
bool ParseSize(const std::string& Text, int& W, int& H);

int EffectsCommand(const TOptions& Options);
int GlyphsCommand(const TOptions& Options);
int FaceCommand(const std::string& Skin, const TOptions& Options);
int IdentityCommand(const std::string& Skin);
int FrameCommand(const std::string& Skin, const TOptions& Options);
