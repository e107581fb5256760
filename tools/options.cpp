// The command lines of the tools: the option reader and the common rows.
#include "options.h"

#include <algorithm>
#include <cstring>

#include "formatted.h"
#include "objective.h"

namespace {

const OptionRule* RuleOf(const std::vector<OptionRule>& rules, const std::string& name)
{
    // The comparison is by text, since one side is a std::string. With two rows of one name the
    // first wins, and the pointer returned lasts only as long as the table stays unchanged.
    auto rule = std::find_if(rules.begin(), rules.end(), [&](const OptionRule& r) { return name == r.name; });
    return rule == rules.end() ? nullptr : &*rule;
}

// The option an argument names: all of it, or what stands before the equals
// sign of --name=value or -h=value.
std::string NameOf(const std::string& arg)
{
    // For "--e=1e-6" the name is "--e". An argument without a leading dash is kept whole, so a
    // value such as "x=2" is never cut.
    const auto eq = arg.find('=');
    return arg.rfind('-', 0) == 0 && eq != std::string::npos ? arg.substr(0, eq) : arg;
}

}  // namespace

bool OptionValue::Malformed() const
{
    // Returning false lets a rule write "parsed || v.Malformed()": the message is made only when
    // the parse fails, and the result is what take must return.
    error = std::string(tool) + ": " + name + ": '" + text + "' is not " + what;
    return false;
}

bool OptionValue::Refused(const std::string& rule) const
{
    error = std::string(tool) + ": " + name + " " + text + " refused: " + rule;
    return false;
}

bool OptionValue::Missing() const
{
    error = std::string(tool) + ": option " + name + " needs " + what;
    return false;
}

OptionRule NumberOption(const char* name, double& target)
{
    // The target is captured by reference, so it must outlive the table of rules.
    return {name, "a number", [&target](const OptionValue& v) { return ParseNumber(v.text, target) || v.Malformed(); }};
}

OptionRule PointOption(const char* name, double* target)
{
    // The target must have room for two numbers; "7, 1" puts 7 in the first and 1 in the second.
    return {name, "a point X,Y of two numbers",
            [target](const OptionValue& v) { return ParsePair(v.text, ',', target, ParseNumber) || v.Malformed(); }};
}

OptionRule FileOption(const char* name, std::string& target)
{
    return {name, "a file name", [&target](const OptionValue& v) {
                // Reached by "--name=" or an empty next argument, which ReadOptions lets through
                // as a value.
                if (v.text.empty())
                    return v.Missing();
                target = v.text;
                return true;
            }};
}

OptionRule SwitchOption(const char* name, bool& target)
{
    // The null description marks a switch for ReadOptions, which then takes no value. The
    // assignment yields true, so take succeeds.
    return {name, nullptr, [&target](const OptionValue&) { return target = true; }};
}

OptionRule SearchOption(const char* name, Search& target)
{
    return {name, "golden or dichotomy",
            [&target](const OptionValue& v) { return ParseSearch(v.text, target) || v.Malformed(); }};
}

FunctionChoice::FunctionChoice() = default;
FunctionChoice::~FunctionChoice() = default;

void AddFunctionOptions(std::vector<OptionRule>& rules, FunctionChoice& choice)
{
    auto text = [](const char* name, std::optional<std::string>& target) {
        // The text is stored unchecked: function and gradient are read together in ReadFunction,
        // so the two options may come in either order.
        return OptionRule{name, "a function of x and y", [&target](const OptionValue& v) {
                              target = v.text;
                              return true;
                          }};
    };
    rules.push_back(text("--function", choice.function));
    rules.push_back(text("--gradient", choice.gradient));
}

bool ReadFunction(const char* tool, FunctionChoice& choice, std::string& error)
{
    if (choice.List()) {
        if (!choice.gradient)
            return true;
        error = std::string(tool) + ": --gradient: --function list prints the classics and takes no gradient";
        return false;
    }
    if (ReadObjective(choice.function, choice.gradient, choice.objective, error))
        return true;
    // ReadObjective leaves its own message in error; only the tool's name is put before it.
    error = std::string(tool) + ": " + error;
    return false;
}

bool ReadOptions(const char* tool, int argc, const char* const* argv, const std::vector<OptionRule>& rules,
                 Arguments& args, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            args.loose.insert(args.loose.end(), argv + i + 1, argv + argc);
            return true;
        }
        // "-" alone is a file name, not an option.
        if (arg.size() < 2 || arg[0] != '-') {
            // An empty argument lands here too.
            args.loose.push_back(arg);
            continue;
        }
        const std::string name = NameOf(arg);
        const OptionRule* rule = RuleOf(rules, name);
        if (rule == nullptr) {
            error = std::string(tool) + ": unknown option '" + name + "'; see --help";
            return false;
        }
        // The name is shorter than the argument only where NameOf cut it at an equals sign, so
        // "--e=" counts as given, with an empty text.
        const bool given = name.size() < arg.size();
        std::string text = given ? arg.substr(name.size() + 1) : std::string();
        // This holds a reference to text, so the value fetched from the next argument below is
        // seen through it.
        const OptionValue value{tool, name, rule->what, text, error};
        if (rule->what == nullptr) {
            if (given) {
                error = std::string(tool) + ": option " + name + " takes no value";
                return false;
            }
        } else if (!given) {
            // NameOf also recognises a following "--x=1,2" as an option, while "-5" can be a value
            // as long as no rule has that name.
            if (i + 1 >= argc || RuleOf(rules, NameOf(argv[i + 1])) != nullptr)
                return value.Missing();
            text = argv[++i];
        }
        if (!rule->take(value))
            return false;
        // Recorded only once the rule has taken it; RefusedParams looks the text up by this name.
        if (rule->what != nullptr)
            args.typed[name] = text;
    }
    return true;
}

std::string UnexpectedArgument(const char* tool, const std::string& arg, const char* outputs)
{
    if (arg == "-")
        return std::string(tool) + ": unexpected argument '-': standard output is the file of an option, " + outputs;
    return std::string(tool) + ": unexpected argument '" + arg + "'; see --help";
}

bool RefusedParams(const char* tool, const Params& params, const Arguments& args, std::string& error)
{
    std::vector<Refusal> refused = Refusals(params);
    error.clear();
    for (const Refusal& r : refused) {
        const auto typed = args.typed.find(r.option);
        if (!error.empty())
            error += '\n';
        error += tool;
        error += ": ";
        error += r.option;
        error += ' ';
        // A parameter left at its default was never typed, so its number is written out instead.
        error += typed != args.typed.end() ? typed->second : Shortest(r.value);
        error += " refused: ";
        // A refused coordinate of a point says which one: "its first coordinate must be ...".
        if (const char* which = std::strchr(r.name, ',')) {
            // The part of the name after the comma goes between "its" and the rule without its
            // leading "it": " first coordinate" and "it must be finite" would give "its first
            // coordinate must be finite". The rule of such a parameter therefore has to begin with
            // "it".
            error += "its";
            error += which + 1;
            error += r.rule + std::strlen("it");
        } else {
            error += r.rule;
        }
    }
    return !refused.empty();
}
