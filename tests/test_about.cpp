// What every program says about itself: the rule of --help and --version, and the version's text.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "about.h"
#include "version.h"

namespace {

// The first of the three decides; every other argument is none of them.
TEST(About, TheFirstOfHelpAndVersionSaysWhatToPrint)
{
    struct Case {
        std::vector<std::string> arguments;
        Ask ask;
    };
    const Case cases[] = {
        {{}, Ask::run},
        {{"--help"}, Ask::help},
        {{"-h"}, Ask::help},
        {{"--version"}, Ask::version},
        {{"--version", "--help"}, Ask::version},
        {{"--help", "--version"}, Ask::help},
        {{"-h", "--version", "--help"}, Ask::help},
        {{"--version", "-h", "--version"}, Ask::version},
    };
    for (const Case& c : cases) {
        Ask ask = Ask::run;
        std::string said;
        for (const std::string& a : c.arguments) {
            EXPECT_TRUE(TakeAsk(a, ask)) << a;
            said += a + " ";
        }
        EXPECT_EQ(ask, c.ask) << said;
    }
    for (const char* other : {"", "-", "--", "--hel", "--help=all", "-help", "-H", "--Version", "-v", "version"}) {
        Ask ask = Ask::version;
        EXPECT_FALSE(TakeAsk(other, ask)) << "'" << other << "'";
        EXPECT_EQ(ask, Ask::version) << "'" << other << "'";
    }
}

// The version, then the copyright line of the project's LICENSE, the licence
// and the warranty, as the GNU tools print them.
TEST(About, TheVersionSaysTheCopyrightAndTheLicence)
{
    std::ifstream license(std::string(DESCENT_SOURCE_DIR) + "/LICENSE");
    std::string line, copyright;
    while (copyright.empty() && std::getline(license, line))
        if (line.rfind("Copyright (c) ", 0) == 0)
            copyright = line;
    ASSERT_FALSE(copyright.empty());
    EXPECT_EQ(VersionText("descent-map"), std::string("descent-map ") + kVersion + "\n" + copyright +
                                              "\n"
                                              "Licence MIT <https://opensource.org/license/mit>.\n"
                                              "This is free software: you are free to change and redistribute it.\n"
                                              "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_EQ(copyright, "Copyright (c) 2026 The descent developers");
}

}  // namespace
