// The descent method and the console dialogue.
#include "min_lib2.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "bits.h"
#include "fault_report.h"
#include "formatted.h"
#include "main_module.h"
#include "min_lib1.h"
#include "number_reader.h"
#include "ray.h"
#include "traps_held.h"
#include "typed_ray.h"

double ro2(const double* u, const double* v)
{
    double sum = 0;
    for (int i = 0; i < 2; ++i)
        sum = (u[i] - v[i]) * (u[i] - v[i]) + sum;
    return Watched(std::sqrt(sum));
}

namespace {

// Brent's cycle finder over the points of the descent. For fixed parameters
// a descent step depends on nothing but the point it starts from, so a point
// that comes back is a cycle that the descent would repeat forever. The
// finder keeps one point and compares each new point with it bit for bit; it
// moves the kept point on whenever the count since the last move reaches a
// power of two, so it finds a cycle of any length after a bounded number of
// turns of it, in constant memory.
class CycleFinder {
public:
    explicit CycleFinder(const double* start) { Keep(start); }

    // True when point is the kept point again: the cycle has length() points.
    bool Repeats(const double* point)
    {
        if (BitCast<std::uint64_t>(point[0]) == kept_[0] && BitCast<std::uint64_t>(point[1]) == kept_[1])
            return true;
        if (since_ == power_) {
            Keep(point);
            power_ *= 2;
            since_ = 0;
        }
        ++since_;
        return false;
    }
    std::uint64_t length() const { return since_; }

private:
    void Keep(const double* point)
    {
        kept_[0] = BitCast<std::uint64_t>(point[0]);
        kept_[1] = BitCast<std::uint64_t>(point[1]);
    }

    std::uint64_t kept_[2];
    std::uint64_t power_ = 1;  // turns before the kept point moves on
    std::uint64_t since_ = 1;  // turns since it last moved
};

}  // namespace

int OutSpace(const double* u) { return ro2(u, Null) > Uoo ? 0 : 1; }

double J(double alf, const double* u)
{
    const RunContext& r = ProgramRun();
    if (r.objective != nullptr)
        return TypedPlainLine::At(r, u, nullptr)(alf);
    return PlainLine{{u[0], u[1]}}(alf);
}

template <class Line>
double Alpha(RunContext& r, const Line& J)
{
    FindSegm(r, J);
    if (r.work.stop == Stop::none) {
        if (r.search == Search::dichotomy)
            Min1(r, J);
        else
            Min2(r, J);
    }
    return r.uz;
}

template <class Line>
void Descend(RunContext& r, const double* u0, double* um)
{
    double u1[2];  // newest point
    double u[2];   // point the step starts from
    double ug[2];  // gradient at u
    for (int i = 0; i < 2; ++i)
        u1[i] = u0[i];
    CycleFinder cycle(u1);
    r.cycle = 0;
    r.faults = 0;
    // With the traps on a fault ends the process. With them off, the
    // descent ends where the fault happened, as the process would have
    // ended there: every value of the method that is not finite is a fault
    // (the searches stop on one in the line function or in the length of a
    // segment), and so is a flag raised anywhere in the iteration. A fault
    // before the move leaves the descent at the point the iteration started
    // from; one in the distance or area test, at the point it moved to.
    ClearFaults();
    const auto fault = [&r](int kind) {
        r.end = Ending::fault;
        r.faults = kind;
    };
    for (;;) {
        if (r.N == INT_MAX) {
            r.work.stop = Stop::counter;
            r.end = Ending::stopped;
            break;
        }
        ++r.N;
        for (int i = 0; i < 2; ++i)
            u[i] = u1[i];
        if (const int kind = Line::GradientAt(r, u, ug); kind != 0) {
            fault(kind);
            break;
        }
        const Work before = r.work;
        double alp = Alpha(r, Line::At(r, u, ug));
        if (r.work.stop == Stop::fault) {
            // A fault is no limit of the run: its ending says it.
            r.work.stop = Stop::none;
            fault(r.work.fault);
            break;
        }
        if (r.work.stop != Stop::none) {
            r.end = Ending::stopped;
            break;
        }
        for (int i = 0; i < 2; ++i)
            u1[i] = u[i] - ug[i] * alp;
        if (!std::isfinite(u1[0]) || !std::isfinite(u1[1])) {
            for (int i = 0; i < 2; ++i)
                u1[i] = u[i];
            fault(kFaultOverflow);
            break;
        }
        if (r.recorder.record != nullptr) {
            // What the recorder computes is not the method's: its faults
            // are none of the descent's.
            const line::TrapsHeld held;
            r.recorder.record(r.recorder.ctx, Iteration{r.N, u, ug, alp, r.a, r.b, u1, r.work.made - before.made,
                                                        r.work.method - before.method});
        }
        const double distance = ro2(u, u1);
        const bool moved = distance >= r.p.e;
        // The area test, OutSpace's with the run's own Uoo, is made only
        // after the distance test has passed.
        const double from_origin = moved ? ro2(u1, Null) : 0;
        const bool inside = moved && !(from_origin > r.p.Uoo);
        if (!std::isfinite(distance) || !std::isfinite(from_origin)) {
            fault(kFaultOverflow);
            break;
        }
        if (int raised = RaisedFaults(); raised != 0) {
            fault(raised);
            break;
        }
        if (!moved) {
            r.end = Ending::converged;
            break;
        }
        if (!inside) {
            r.end = Ending::left_area;
            break;
        }
        if (cycle.Repeats(u1)) {
            r.end = Ending::cycle;
            r.cycle = cycle.length();
            break;
        }
    }
    for (int i = 0; i < 2; ++i)
        um[i] = u1[i];
}

template double Alpha(RunContext&, const PlainLine&);
template double Alpha(RunContext&, const Ray&);
template double Alpha(RunContext&, const TypedPlainLine&);
template double Alpha(RunContext&, const TypedRay&);
template void Descend<PlainLine>(RunContext&, const double*, double*);
template void Descend<Ray>(RunContext&, const double*, double*);
template void Descend<TypedPlainLine>(RunContext&, const double*, double*);
template void Descend<TypedRay>(RunContext&, const double*, double*);

void Descend(RunContext& r, const double* u0, double* um)
{
    if (r.objective != nullptr)
        Descend<TypedMethodLine>(r, u0, um);
    else
        Descend<MethodLine>(r, u0, um);
}

double ObjectiveAt(const RunContext& r, const double* x)
{
    return r.objective != nullptr ? r.objective->Value(x[0], x[1]) : JnAt(x[0], x[1]);
}

double Alpha(double* u)
{
    RunContext& r = BoundRun();
    double step = OnRunLine(r, u, [&r](const auto& J) { return Alpha(r, J); });
    HandBack(r);
    return step;
}

double Gradient(const double* u0, double* um)
{
    RunContext& r = BoundRun();
    Descend(r, u0, um);
    HandBack(r);
    // The objective at the point reached; a descent stopped on the way
    // reached no end, and its point is not evaluated.
    return r.end == Ending::stopped ? 0 : ObjectiveAt(r, um);
}

void InputPar()
{
    CharSource& in = StandardInput();
    std::printf("\n\n\n");
    std::printf("Enter threshold: e=");
    std::fflush(stdout);
    ReadNumber(in, e);
    std::printf("Enter step of scan: h=");
    std::fflush(stdout);
    ReadNumber(in, h);
    std::printf("Enter definitions area: Uoo=");
    std::fflush(stdout);
    ReadNumber(in, Uoo);
    std::printf("Enter original point: u0(");
    for (int i = 0; i < 2; ++i) {
        std::fflush(stdout);
        ReadNumber(in, u0[i]);
        if (i != 1)
            std::printf(",");
    }
}

void PrintInp()
{
    std::printf("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    std::printf("User data:\n");
    std::printf("Threshold: e=%lf\n", e);
    std::printf("Step of scan: h=%lf\n", h);
    std::printf("Definitions area: Uoo=%lf\n", Uoo);
    std::printf("Original point: u0=(");
    for (int i = 0; i < 2; ++i) {
        std::printf("%lf", u0[i]);
        if (i != 1)
            std::printf(",");
    }
    std::printf(")\n");
    std::printf("\n");
    std::fflush(stdout);
}

std::string ResultText(const double* um, double value, int iterations)
{
    return Formatted("J(%lf,%lf)=%lf.    %d iteration.", um[0], um[1], value, iterations);
}

void PrintRes(const double* um) { std::printf("\n%s\n", ResultText(um, ObjectiveAt(ProgramRun(), um), N).c_str()); }

int RefusePar()
{
    Params p{e, h, Uoo, {u0[0], u0[1]}};
    std::vector<Refusal> refused = Refusals(p);
    for (const Refusal& r : refused)
        std::fprintf(stderr, "descent: %s\n", RefusalText(r).c_str());
    return static_cast<int>(refused.size());
}
