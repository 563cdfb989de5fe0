// The shell views' fixture: the views tree of tests/data/shell/make-views-tree.sh in a folder of its own,
// HOME pointing at its home folder, the fixture's mount table, local time in UTC, the namespace made
// afresh for every test and system actions recorded. As root, TNoDacOverride takes the rights away that
// would let the test read a folder nobody may read.
#pragma once

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "../../platform/core/TempFolder.h"
#include "../../platform/core/EnvVar.h"
#include "SystemActions.h"
#include "bsSkinShellCtrls.h"

// Drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the calling thread's effective set while it lives
// (root reads every folder otherwise); nothing for other users.
class TNoDacOverride {
public:
    TNoDacOverride()
    {
        if (::geteuid() != 0)
            return;
        FHeader.version = _LINUX_CAPABILITY_VERSION_3;
        FHeader.pid = 0;
        if (::syscall(SYS_capget, &FHeader, FOld) != 0)
            return;
        __user_cap_data_struct now[2] = {FOld[0], FOld[1]};
        now[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        FDropped = ::syscall(SYS_capset, &FHeader, now) == 0;
    }
    ~TNoDacOverride()
    {
        if (FDropped)
            ::syscall(SYS_capset, &FHeader, FOld);
    }
    TNoDacOverride(const TNoDacOverride&) = delete;
    TNoDacOverride& operator=(const TNoDacOverride&) = delete;

private:
    __user_cap_header_struct FHeader {};
    __user_cap_data_struct FOld[2] {};
    bool FDropped = false;
};

template <class Base>
class TShellFixtureOf : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        const std::string cmd = "sh '" TEST_DATA_DIR "/shell/make-views-tree.sh' '" + Root.Path() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        setenv("HOME", (Root.Path() + "/home").c_str(), 1);
        ::tzset();
        SetShellMountsFile(TEST_DATA_DIR "/shell/mounts.txt");
        ShellControlsShutdown();
        SetSystemActions(&Actions);
    }
    void TearDown() override
    {
        ShellControlsShutdown();
        SetShellMountsFile("/proc/self/mounts");
        SetSystemActions(nullptr);
        Base::TearDown();
    }
    // A path below the fixture's root.
    std::string P(const std::string& rest = "") const { return rest.empty() ? Root.Path() : Root.Path() + "/" + rest; }
    TShellId Id(const std::string& rest) const { return ShellNamespace().IdFromPath(P(rest)); }

    TTempFolder Root;
    TEnvVar FHomeVar{"HOME", nullptr};
    TEnvVar FConfigVar{"XDG_CONFIG_HOME", nullptr};
    TEnvVar FTzVar{"TZ", "UTC"};
    TSystemActionsRecorder Actions;
};

using TShellFixture = TShellFixtureOf<::testing::Test>;

// The name of a file that is not UTF-8 and the way it is shown.
inline const std::string FFName = "\xFF.avi";
inline const std::string FFShown = "\xEF\xBF\xBD.avi";

