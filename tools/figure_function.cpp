// The function a figure shows, as its title and its texts name it.
#include <cctype>

#include "figure.h"
#include "objective.h"

// Builds the names a figure uses for its function. A null objective stands for the built-in Jn and
// gets fixed texts; for others the title joins the formula printed by Text to a classic's name, if
// there is one. That formula passes through RaisedPowers, which copies everything but whole powers
// unchanged.
std::string RaisedPowers(const std::string& text)
{
    static const char* const digits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    // The cast keeps bytes of UTF-8 above 0x7f from reaching isdigit as negative values.
    auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '^') {
            out += text[i];
            continue;
        }
        // A whole exponent: an optional minus and digits, no point or exponent after them.
        size_t at = i + 1;
        const bool minus = at < text.size() && text[at] == '-';
        if (minus)
            ++at;
        size_t end = at;
        while (digit(end))
            ++end;
        const bool whole =
            end > at && !(end < text.size() && (text[end] == '.' || text[end] == 'e' || text[end] == 'E'));
        // Only the caret is written here; the loop then copies the rest, so "x^0.5" and "2^-x"
        // come out unchanged.
        if (!whole) {
            out += '^';
            continue;
        }
        if (minus)
            out += "⁻";
        for (size_t k = at; k < end; ++k)
            out += digits[text[k] - '0'];
        // Stops on the last digit, as the loop's own ++i steps past it.
        i = end - 1;
    }
    return out;
}

std::string FunctionName(const TypedObjective* objective)
{
    if (objective == nullptr)
        return "Jn";
    return objective->classic() != nullptr ? objective->classic()->name : "f";
}

std::string FunctionTitle(const TypedObjective* objective)
{
    if (objective == nullptr)
        return "Jn = (y - x\u00b2)\u00b2 + (1 - x\u00b2)\u00b2";
    const TypedFunction& f = objective->function();
    const std::string formula = "f = " + RaisedPowers(Text(f.graph, f.f));
    return objective->classic() != nullptr ? std::string(objective->classic()->name) + ", " + formula : formula;
}
