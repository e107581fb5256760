// Files as the tests of the tools read them back.
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The whole contents of a file; empty when it cannot be read.
inline std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The names in a directory, in order, without . and ..
inline std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A directory of this test process's own under the temporary directory,
// with a slash at its end, removed with all that is in it when the process
// ends: each test runs in a process of its own, so that its files leave
// nothing behind, also where a test fails before it removes them.
inline const std::string& ProcessTempDir()
{
    struct Dir {
        std::string path;
        bool made = false;
        Dir()
        {
            std::string name = testing::TempDir() + "descent_tests_XXXXXX";
            made = mkdtemp(name.data()) != nullptr;
            path = made ? name + "/" : testing::TempDir();
        }
        ~Dir()
        {
            std::error_code ignored;
            if (made)
                std::filesystem::remove_all(path, ignored);
        }
    };
    static const Dir dir;
    return dir.path;
}

// A test in a directory of its own, dir_, removed afterwards with all that
// is in it, however its modes were left.
class InOwnDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = testing::TempDir() + "descent_XXXXXX";
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir_ = name + "/";
    }
    void TearDown() override { std::system(("chmod -R u+w '" + dir_ + "'; rm -rf '" + dir_ + "'").c_str()); }

    std::string dir_;
};
