// The system suites' fixture: a fake home made by tests/data/shell/make-tree.sh in a folder of its own,
// with HOME (and no XDG_CONFIG_HOME) pointing at it for the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../core/EnvVar.h"
#include "../core/TempFolder.h"

class TSysHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string cmd = "sh '" TEST_DATA_DIR "/shell/make-tree.sh' '" + Home.Path() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string H(const std::string& rest = "") const { return rest.empty() ? Home.Path() : Home.Path() + "/" + rest; }
    TTempFolder Home;
    TEnvVar FHomeVar{"HOME", nullptr};
    TEnvVar FConfigVar{"XDG_CONFIG_HOME", nullptr};

public:
    TSysHome() { setenv("HOME", Home.Path().c_str(), 1); }
};
