// The rules of the parameters.
#include "params.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "bits.h"
#include "formatted.h"

std::vector<Refusal> Refusals(const Params& p)
{
    const char* positive = "it must be a finite number greater than 0";
    const char* finite = "it must be a finite number";
    const Refusal all[] = {
        {"threshold e", "--e", p.e, positive},
        {"step of scan h", "--h", p.h, positive},
        {"definitions area Uoo", "--uoo", p.Uoo, finite},
        {"original point u0, first coordinate", "--u0", p.u0[0], finite},
        {"original point u0, second coordinate", "--u0", p.u0[1], finite},
    };
    std::vector<Refusal> refused;
    for (const Refusal& r : all) {
        bool usable = std::isfinite(r.value) && (r.rule == finite || r.value > 0);
        if (!usable)
            refused.push_back(r);
    }
    return refused;
}

std::string RefusalText(const Refusal& r)
{
    return Formatted("refused %s = %s: %s", r.name, Shortest(r.value).c_str(), r.rule);
}

bool ParseNumber(const std::string& text, double& value)
{
    const char* at = text.data();
    const char* end = at + text.size();
    // from_chars takes no plus sign; one before the digits is read as strtod reads it.
    if (end - at > 1 && *at == '+' && at[1] != '+' && at[1] != '-')
        ++at;
    auto [stop, ec] = DoubleFromChars(at, end, value);
    if (at == end || stop != end)
        return false;
    // Too large or too small for a double: infinite or zero with its sign, as strtod rounds it.
    if (ec == std::errc::result_out_of_range)
        value = std::strtod(text.c_str(), nullptr);
    return ec == std::errc() || ec == std::errc::result_out_of_range;
}
