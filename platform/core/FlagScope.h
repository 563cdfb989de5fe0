// TFlagScope: a flag set for the length of a scope.
#pragma once

// Sets Flag to Value and restores its former value when the scope ends, also when an exception passes.
class TFlagScope {
public:
    explicit TFlagScope(bool& Flag, bool Value = true) : FFlag(Flag), FOld(Flag) { FFlag = Value; }
    ~TFlagScope() { FFlag = FOld; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FOld;
};
