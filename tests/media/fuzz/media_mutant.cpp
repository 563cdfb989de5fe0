// media_mutant IN KIND SEED OUT: writes the mutant of IN that KIND (flip, cut, junk, stamps) and SEED make
// to OUT, and prints what was done on one line. The same input, kind and seed always give the same mutant,
// so a mutant of the fuzz check is made again from its line alone. Exit 2 on wrong arguments or files.
#include "../MediaMutants.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    using namespace MediaMutants;
    if (argc != 5) {
        std::fputs("usage: media_mutant IN flip|cut|junk|stamps SEED OUT\n", stderr);
        return 2;
    }
    TKind kind = TKind::Flip;
    bool known = false;
    for (TKind k : {TKind::Flip, TKind::Cut, TKind::Junk, TKind::Stamps})
        if (std::strcmp(argv[2], KindName(k)) == 0) {
            kind = k;
            known = true;
        }
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(argv[3], &end, 10);
    std::ifstream in(argv[1], std::ios::binary);
    if (!known || !end || *end || !in) {
        std::fputs("media_mutant: wrong kind, seed or input\n", stderr);
        return 2;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string what;
    const std::string mutant = Mutate(bytes, kind, seed, &what);
    std::ofstream out(argv[4], std::ios::binary);
    out.write(mutant.data(), std::streamsize(mutant.size()));
    if (!out.flush()) {
        std::fputs("media_mutant: cannot write the output\n", stderr);
        return 2;
    }
    std::printf("%s\n", what.c_str());
    return 0;
}
