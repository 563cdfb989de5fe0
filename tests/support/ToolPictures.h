// ToolPictures: what the media command-line tools say of a file, for tests that compare the program's
// pictures with theirs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tooltest {

// A path quoted for the shell (the tests' paths hold no single quote).
inline std::string Quoted(const std::string& Text) { return "'" + Text + "'"; }

// What a shell command writes to its standard output.
inline std::string CommandOutput(const std::string& Command)
{
    std::string out;
    if (FILE* p = popen(Command.c_str(), "r")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Packed rgb24 bytes as 0xRRGGBB pixels.
inline std::vector<uint32_t> Rgb24Pixels(const std::string& Raw)
{
    std::vector<uint32_t> pixels;
    pixels.reserve(Raw.size() / 3);
    for (size_t i = 0; i + 2 < Raw.size(); i += 3)
        pixels.push_back(uint32_t(uint8_t(Raw[i])) << 16 | uint32_t(uint8_t(Raw[i + 1])) << 8 | uint8_t(Raw[i + 2]));
    return pixels;
}

// The mean difference per channel of two pictures of the same size (255 when the sizes differ).
inline double MeanDifference(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B)
{
    if (A.size() != B.size() || A.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < A.size(); ++i)
        for (int shift : {0, 8, 16}) sum += std::abs(int((A[i] >> shift) & 0xFF) - int((B[i] >> shift) & 0xFF));
    return sum / (3.0 * double(A.size()));
}

}  // namespace tooltest
