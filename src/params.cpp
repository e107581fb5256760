// The rules of the parameters.
#include "params.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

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

std::string RefusalText(const Refusal& r) { return Formatted("refused %s = %.17g: %s", r.name, r.value, r.rule); }

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ||
        text.find_first_of("xX") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}
