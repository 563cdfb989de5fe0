// The commands that read a stored skin.
#include <cstdio>

#include "SkinRender.h"

int FaceCommand(const std::string&, const TOptions&)
{
    std::fprintf(stderr, "skins cannot be read yet\n");
    return 1;
}

int IdentityCommand(const std::string&)
{
    std::fprintf(stderr, "skins cannot be read yet\n");
    return 1;
}

int FrameCommand(const std::string&, const TOptions&)
{
    std::fprintf(stderr, "skins cannot be read yet\n");
    return 1;
}
