// The options --help, -h and --version, read alike by every tool.
#pragma once
#include <vector>

#include "about.h"
#include "options.h"

// The three options that ask for the usage or the version, added to the
// rules: the first of them given says what the tool prints (TakeAsk). A
// command line that asks is still read whole, and one that cannot be read is
// refused; but nothing is checked beyond that, nothing runs and nothing is
// written.
inline void AddAsks(std::vector<OptionRule>& rules, Ask& ask)
{
    for (const AskName& a : kAskNames)
        rules.push_back({a.name, nullptr, [&ask, name = a.name](const OptionValue&) { return TakeAsk(name, ask); }});
}
