// What every program of the project says about itself: the rule of --help and --version, and the version's text.
#include "about.h"

#include "version.h"

bool TakeAsk(const std::string& argument, Ask& ask)
{
    for (const AskName& a : kAskNames)
        if (argument == a.name) {
            if (ask == Ask::run)
                ask = a.ask;
            return true;
        }
    return false;
}

std::string VersionText(const char* program)
{
    return std::string(program) + " " + kVersion + "\n" + kCopyright +
           "\n"
           "Licence MIT <https://opensource.org/license/mit>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
