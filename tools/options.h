// The command lines of the tools: one reader of options, driven by a table
// of rules, and the readers of their values.
#pragma once
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "params.h"
#include "run.h"

class TypedObjective;

// A value given to an option, and the two ways to turn it down.
struct OptionValue {
    const char* tool;         // "descent-map", the first word of every message
    const std::string& name;  // the option, "--x"
    const char* what;         // what its value is, "a pair MIN,MAX of two numbers"
    const std::string& text;  // the value as given
    std::string& error;

    // The text is not such a value: "TOOL: --x: 'TEXT' is not WHAT".
    bool Malformed() const;
    // The value is one the tool cannot use: "TOOL: --x TEXT refused: RULE".
    bool Refused(const std::string& rule) const;
    // There is no value: "TOOL: option --x needs WHAT".
    bool Missing() const;
};

// One option of a tool: its name, what its value is (none for a switch),
// and what taking it does; take returns false with the message set.
struct OptionRule {
    const char* name;
    const char* what;
    std::function<bool(const OptionValue&)> take;
};

// The rows of the common kinds of option.
OptionRule NumberOption(const char* name, double& target);
OptionRule PointOption(const char* name, double* target);  // two numbers X,Y
OptionRule FileOption(const char* name, std::string& target);
OptionRule SwitchOption(const char* name, bool& target);
OptionRule SearchOption(const char* name, Search& target);  // golden or dichotomy

// The function a tool minimises, as descent takes it: --function EXPR, a
// classic's name or a text in x and y, with --gradient 'GX; GY' or the
// gradient derived; Jn, built in, where none is given.
struct FunctionChoice {
    FunctionChoice();
    ~FunctionChoice();  // where the objective is a whole type
    FunctionChoice(const FunctionChoice&) = delete;
    FunctionChoice& operator=(const FunctionChoice&) = delete;

    std::optional<std::string> function;        // as typed
    std::optional<std::string> gradient;        // as typed
    std::unique_ptr<TypedObjective> objective;  // null for Jn, built in

    // --function list: print the classics, not a run.
    bool List() const { return function && *function == "list"; }
};

// The rows of --function and --gradient.
void AddFunctionOptions(std::vector<OptionRule>& rules, FunctionChoice& choice);

// Reads the function chosen into its objective, as descent does, or, for
// --function list, checks that no gradient comes with it; false with one
// line in error: "TOOL: --function: at column 7: expected ...".
bool ReadFunction(const char* tool, FunctionChoice& choice, std::string& error);

// What a command line gives besides the options' effects: the arguments that
// are not options, in order, and the text each option's value was typed as
// (the last, where an option comes twice), for the messages.
struct Arguments {
    std::vector<std::string> loose;
    std::map<std::string, std::string> typed;
};

// Reads argv[1] on by the rules: each option by its whole name, its value
// after an equals sign (--e=1e-6) or as the next argument (--e 1e-6). The
// next argument is never taken as a value when it is one of the options
// itself: a forgotten value is refused, not filled with the next option;
// after an equals sign any value goes. "--" ends the options: every argument
// after it is loose, as is a lone "-". False at the first argument that
// cannot be taken, with the message in error.
bool ReadOptions(const char* tool, int argc, const char* const* argv, const std::vector<OptionRule>& rules,
                 Arguments& args, std::string& error);

// The message for an argument that is not an option where the tool takes
// none: "TOOL: unexpected argument 'ARG'; see --help". A lone "-" is told
// where standard output goes, in the options it names ("--csv - or --svg -").
std::string UnexpectedArgument(const char* tool, const std::string& arg, const char* outputs);

// The parameters that the method refuses, one line each in the order of the
// block ("TOOL: --e 0 refused: RULE"), each value quoted as it was typed;
// false when it can use them all.
bool RefusedParams(const char* tool, const Params& params, const Arguments& args, std::string& error);

// A whole number in decimal digits, all of the text.
template <class Int>
bool ParseWhole(const std::string& text, Int& value)
{
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && at == end;
}

// Two values separated by sep, each read by parse; blanks may follow the
// separator, as in "7, 1".
template <class T, class Parse>
bool ParsePair(const std::string& text, char sep, T* pair, Parse parse)
{
    const auto at = text.find(sep);
    if (at == std::string::npos)
        return false;
    const auto second = text.find_first_not_of(" \t", at + 1);
    return parse(text.substr(0, at), pair[0]) &&
           parse(second == std::string::npos ? std::string() : text.substr(second), pair[1]);
}
