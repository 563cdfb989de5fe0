// Writes the chime the program plays when a run ends: two soft tones, a high one then a lower one, each
// fading out, as a 16-bit mono PCM wave file of about a second. Usage: make_chime <output.wav>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& Out, uint16_t Value)
{
    Out.push_back(uint8_t(Value & 0xff));
    Out.push_back(uint8_t(Value >> 8));
}

void Put32(std::vector<uint8_t>& Out, uint32_t Value)
{
    Put16(Out, uint16_t(Value & 0xffff));
    Put16(Out, uint16_t(Value >> 16));
}

void PutTag(std::vector<uint8_t>& Out, const char* Tag) { Out.insert(Out.end(), Tag, Tag + 4); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_chime <output.wav>\n");
        return 2;
    }
    constexpr int Rate = 22050;
    constexpr double Pi = 3.14159265358979323846;
    struct TTone {
        double Frequency, Start, Length;
    };
    const TTone tones[] = {{880.0, 0.0, 0.45}, {659.25, 0.35, 0.75}};
    const int total = int(Rate * 1.1);
    std::vector<double> mix(total, 0.0);
    for (const TTone& t : tones) {
        const int first = int(t.Start * Rate);
        const int count = int(t.Length * Rate);
        for (int i = 0; i < count && first + i < total; ++i) {
            const double s = double(i) / Rate;
            const double attack = std::min(1.0, s / 0.01);
            const double envelope = attack * std::exp(-s * 4.0);
            // A touch of the octave makes it ring rather than beep.
            mix[first + i] += envelope * (std::sin(2 * Pi * t.Frequency * s) + 0.25 * std::sin(4 * Pi * t.Frequency * s));
        }
    }
    std::vector<uint8_t> data;
    for (double v : mix) {
        const double clipped = std::max(-1.0, std::min(1.0, v * 0.45));
        Put16(data, uint16_t(int16_t(std::lround(clipped * 32767))));
    }
    std::vector<uint8_t> file;
    PutTag(file, "RIFF");
    Put32(file, uint32_t(36 + data.size()));
    PutTag(file, "WAVE");
    PutTag(file, "fmt ");
    Put32(file, 16);
    Put16(file, 1);  // PCM
    Put16(file, 1);  // mono
    Put32(file, Rate);
    Put32(file, Rate * 2);
    Put16(file, 2);
    Put16(file, 16);
    PutTag(file, "data");
    Put32(file, uint32_t(data.size()));
    file.insert(file.end(), data.begin(), data.end());

    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
