// A folder of its own for one test under /tmp, removed with everything in it when the test ends.
#pragma once

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <vector>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

class TTempFolder {
public:
    TTempFolder()
    {
        char pattern[] = "/tmp/core_test_XXXXXX";
        const char* p = ::mkdtemp(pattern);
        FPath = p ? p : "/tmp";
    }
    ~TTempFolder()
    {
        std::error_code ec;
        // Give back any write permission a test took away, then remove the tree.
        for (auto& e : std::filesystem::recursive_directory_iterator(FPath, ec))
            if (e.is_directory(ec))
                ::chmod(e.path().c_str(), 0755);
        ::chmod(FPath.c_str(), 0755);
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

    static void WriteFile(const std::string& Path, const std::string& Data)
    {
        std::ofstream f(Path, std::ios::binary | std::ios::trunc);
        f << Data;
    }
    static std::string ReadFile(const std::string& Path)
    {
        std::ifstream f(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& Path)
    {
        struct stat st;
        return ::lstat(Path.c_str(), &st) == 0;
    }
    // Names in the folder, sorted, joined with "|".
    std::string Listing() const
    {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(FPath))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string r;
        for (auto& n : names)
            r += (r.empty() ? "" : "|") + n;
        return r;
    }

private:
    std::string FPath;
};
