// A probe made fresh for each test, with the libraries loaded and the probe's own log lines collected.
#pragma once

#include "AVProbe.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Setup points the shared logger at OnLog before making the probe, so tests can check what the
// probe itself reported; teardown frees the probe first and unhooks the logger last.
struct TLogged {
    TLogLevel Level;
    std::string Text;
};

class TProbeFixture : public ::testing::Test, public TObject {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFLoader.Load(ProbeLibraries)) << FFLoader.LastErrMsg();
        GetFFLogger()->OnLog = TLogEvent(this, &TProbeFixture::OnLog);
        GetFFLogger()->SetLogLevel(llInfo);
        FProbe = new TAVProbe(nullptr);
    }
    void TearDown() override
    {
        FProbe->Free();
        // Whatever is still queued runs here, while the fixture and its log handler exist.
        Dispatcher().ProcessPending();
        GetFFLogger()->OnLog = nullptr;
    }

    void OnLog(TObject* Sender, uint32_t, TLogLevel ALevel, const std::string& AText)
    {
        // Tests check exact counts in FLogged, so lines from other senders must stay out.
        if (Sender == FProbe)
            FLogged.push_back({ALevel, AText});
    }

    TAVProbe* FProbe = nullptr;
    std::vector<TLogged> FLogged;
};
