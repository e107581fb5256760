// Messages for runs that a bound of the method stopped, or that ended on a cycle.
#include "run.h"

#include <cmath>
#include <cstdio>

#include "formatted.h"

namespace {
// Evaluations per iteration from which the scans count as long.
constexpr std::uint64_t kLongScan = 4096;
}  // namespace

// Any value other than dichotomy is named "golden". ParseSearch compares against these names, so a
// changed name changes what it accepts.
const char* SearchName(Search s) { return s == Search::dichotomy ? "dichotomy" : "golden"; }

// The match is exact, case included, and s is written only on success, so a caller's default
// survives a false return. A further search must join the list in the loop to be found.
bool ParseSearch(const std::string& text, Search& s)
{
    for (Search each : {Search::golden, Search::dichotomy})
        if (text == SearchName(each)) {
            s = each;
            return true;
        }
    return false;
}

const char* EndingName(Ending e)
{
    switch (e) {
    case Ending::converged: return "converged";
    case Ending::left_area: return "left_area";
    case Ending::cycle: return "cycle";
    case Ending::stopped: return "stopped";
    case Ending::fault: return "fault";
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler's
    // switch warning can point out an ending that has no name yet.
    return "";
}

std::string StopText(const RunContext& r)
{
    const Work& w = r.work;
    // The format's %llu needs exactly unsigned long long, which std::uint64_t is not on every
    // platform.
    const auto charged = static_cast<unsigned long long>(w.charged);
    const std::string e = Shortest(r.p.e), h = Shortest(r.p.h), Uoo = Shortest(r.p.Uoo);
    switch (w.stop) {
    case Stop::none:
    case Stop::fault: return "";
    // A step is lost once h falls below the rounding of the step length: in doubles 1e16 + 1 is
    // 1e16 again.
    case Stop::scan_stalled:
        return Formatted(
            "stopped: the bracketing scan cannot advance: adding the step of scan h=%s no longer changes the "
            "step length %s, which is still below Uoo-h=%s; use a larger h or a smaller Uoo",
            h.c_str(), Shortest(w.stalled_at).c_str(), Shortest(r.p.Uoo - r.p.h).c_str());
    // Both tests must hold to blame the scans. With 10000 charged and 6000 from scans, one
    // iteration gives 6000 >= 4096 and the scan message; two give 6000 < 8192 and the threshold
    // message. N = 0 counts as one iteration.
    case Stop::budget: {
        // The scans are to blame when they made most of the work in long
        // scans; otherwise the descent made too many iterations.
        if (w.scan * 2 >= w.charged && w.scan >= kLongScan * static_cast<std::uint64_t>(r.N > 0 ? r.N : 1)) {
            // The quotient can overflow although both parameters are finite, as with 1e300 /
            // 1e-300; the text then says so in words instead of printing an infinity.
            const double steps = r.p.Uoo / r.p.h;
            const std::string most = std::isfinite(steps)
                                         ? "up to " + Shortest(steps) + " scan steps in one descent step"
                                         : "more scan steps in one descent step than a double can count";
            return Formatted(
                "stopped after %llu evaluations of the line function in %d iterations: the bracketing scans made "
                "%llu of them, because the step of scan h=%s is small against the definitions area Uoo=%s (%s); use "
                "a larger h or a smaller Uoo",
                charged, r.N, static_cast<unsigned long long>(w.scan), h.c_str(), Uoo.c_str(), most.c_str());
        }
        return Formatted(
            "stopped after %llu evaluations of the line function in %d iterations: the descent does not get two "
            "successive points closer than the threshold e=%s; use a larger e",
            charged, r.N, e.c_str());
    }
    case Stop::counter:
        return Formatted(
            "stopped after %d iterations: the iteration counter cannot count further; the threshold e=%s is too "
            "small for this start",
            r.N, e.c_str());
    }
    return "";
}

// Call it only after a bound stopped the run: for Stop::none and Stop::fault the text is empty and
// just the program's name would be printed.
void ReportStop(const RunContext& r, const char* program)
{
    std::fprintf(stderr, "%s: %s\n", program, StopText(r).c_str());
}

// Does not look at r.end, so the sentence is meaningful only when that is Ending::cycle and
// r.cycle holds the length.
std::string CycleText(const RunContext& r)
{
    return Formatted(
        "the descent repeats a cycle of %llu points, so no move will be shorter than the threshold e=%s; it "
        "ends at the point where the repeat was found",
        static_cast<unsigned long long>(r.cycle), Shortest(r.p.e).c_str());
}

void ReportCycle(const RunContext& r, const char* program)
{
    std::fprintf(stderr, "%s: %s\n", program, CycleText(r).c_str());
}
