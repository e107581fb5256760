// What every program of the project says about itself: which of the usage
// and the version a command line asks for, and the text of the version.
#pragma once
#include <string>

// What a command line asks of a program: to run, or only to print its usage
// or its version.
enum class Ask { run, help, version };

// The arguments that ask, the same in every program.
struct AskName {
    const char* name;
    Ask ask;
};
inline constexpr AskName kAskNames[] = {{"--help", Ask::help}, {"-h", Ask::help}, {"--version", Ask::version}};

// The rule of every program: the first of --help, -h and --version on the
// command line says what it prints, and a later one changes nothing. True
// when argument is one of them, with ask set by the rule; false for any
// other argument, which leaves ask as it was.
bool TakeAsk(const std::string& argument, Ask& ask);

// What --version prints: the program's name and the project's version, the
// copyright and the licence, in the manner of the GNU tools.
std::string VersionText(const char* program);
