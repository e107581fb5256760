// The rules of the parameters.
#include "params.h"

#include <cmath>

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
