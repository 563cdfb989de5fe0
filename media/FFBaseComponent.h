// The common base of the media engine's components and the enumerations several of them share.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <initializer_list>

// Picture types in the libraries' numbering (0 unknown, then I, P, B, S, SI, SP, BI).
enum TPictureType { ptUnknown, ptI, ptP, ptB, ptS, ptSI, ptSP, ptBI };

enum TSeekFlag { sfBackward, sfByte, sfAny, sfFrame };

// A set of TSeekFlag stored as a bit mask, sfBackward as bit 0.
class TSeekFlags {
public:
    constexpr TSeekFlags() = default;
    constexpr TSeekFlags(std::initializer_list<TSeekFlag> AFlags)
    {
        for (TSeekFlag flag : AFlags)
            FBits |= 1u << flag;
    }
    static constexpr TSeekFlags FromBits(uint32_t ABits) { TSeekFlags s; s.FBits = ABits; return s; }
    constexpr bool Contains(TSeekFlag AFlag) const { return (FBits >> AFlag) & 1u; }
    constexpr uint32_t Bits() const { return FBits; }

private:
    uint32_t FBits = 0;
};

class TFFBaseComponent : public TComponent {
    DECLARE_CLASS(TFFBaseComponent, TComponent)

public:
    explicit TFFBaseComponent(TComponent* AOwner) : TComponent(AOwner) { SetInsertNoticesMatter(false); }
};
