// The sheet and codec round trip of gfxshot.
#pragma once

#include <string>

class TBitmap;

// Draws the reference sheet (fixed size, fixed content).
void RenderSheet(TBitmap& sheet);
// Writes every codec case into dir and reads each back; 0 when all match.
int RoundTrip(const std::string& dir);
