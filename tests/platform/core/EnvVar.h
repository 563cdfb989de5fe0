// An environment variable set (or, with a null value, unset) for the life of the object, put back as it
// was when it ends.
#pragma once

#include <cstdlib>
#include <string>

class TEnvVar {
public:
    TEnvVar(const char* name, const char* value) : FName(name)
    {
        const char* v = std::getenv(name);
        FHad = v != nullptr;
        FOld = v ? v : "";
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TEnvVar()
    {
        if (FHad)
            setenv(FName.c_str(), FOld.c_str(), 1);
        else
            unsetenv(FName.c_str());
    }
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    std::string FName, FOld;
    bool FHad = false;
};
