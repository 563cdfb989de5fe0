// The program's actions: the command table and the power-off sequence on real processes and the real
// clock. Only the program links this (tests, tools and benchmarks cannot reach it), and it refuses every
// action while PLATFORM_TEST_MODE is set.
#pragma once

#include "SystemActions.h"

class TSystemActions : public ISystemActions {
public:
    // soundPlayers: the programs sounds are played with, the first that starts (TSystemCommands).
    explicit TSystemActions(TSoundPlayers soundPlayers = TSystemCommands::DefaultSoundPlayers())
        : FCommands(FSpawner, FClock, std::move(soundPlayers))
    {
    }
    bool OpenFolder(const std::string& path) override;
    void OpenUrl(const std::string& url) override;
    void OpenDocument(const std::string& path, const std::string& workFolder = "") override;
    void PowerOff() override;
    void PlaySound(const std::string& path, const TSoundFailed& onFailed = nullptr) override;
    void Beep(unsigned kind) override;

private:
    // False (with a log line) under PLATFORM_TEST_MODE.
    static bool Allowed(const char* what);
    TProcessSpawner FSpawner;
    TRealClock FClock;
    TSystemCommands FCommands;
};
