// descent-plot: the program's own descent recorded, a row of the trace for each iteration, and how it ended.
#include "objective.h"
#include "plot.h"

#include <cmath>

#include "fault_report.h"
#include "main_module.h"
#include "min_lib2.h"
#include "plot_thinning.h"
#include "ray.h"

namespace {

// The row of an iteration of the run, with the run's function at the point reached.
TraceRow RowOf(const Iteration& it, const RunContext& run)
{
    // The value is worked out at u1, the point reached, while ug is the gradient where the step
    // began, so jn and g0, g1 belong to different points. The run must already hold its objective.
    return TraceRow{it.N, it.u1[0],  it.u1[1], ObjectiveAt(run, it.u1), it.ug[0], it.ug[1], it.alp, it.a,
                    it.b, it.method, it.made};
}

// The start has no step, so its step fields are NAN; AppendTraceRow tests for iteration 0 and
// leaves those columns empty.
TraceRow StartRow(const RunContext& run)
{
    const double* start = run.p.u0;
    return TraceRow{0, start[0], start[1], ObjectiveAt(run, start), NAN, NAN, NAN, NAN, NAN, 0, 0};
}

void KeepEvery(void* ctx, const Iteration& it)
{
    Trace& trace = *static_cast<Trace*>(ctx);
    trace.rows.push_back(RowOf(it, trace.run));
}

// The recorder carries a single context pointer, so this bundles the two things KeepForFigure
// needs. It points at locals of FollowDescent and is good only while that runs.
struct Following {
    PathKeeper* keeper;
    const RunContext* run;
};

void KeepForFigure(void* ctx, const Iteration& it)
{
    const Following& f = *static_cast<Following*>(ctx);
    f.keeper->Add(RowOf(it, *f.run));
}

}  // namespace

Trace RecordDescent(const Params& params, Search search, const TypedObjective* objective)
{
    Trace trace;
    RunContext& run = trace.run;
    run.p = params;
    run.search = search;
    run.objective = objective;
    run.recorder = DescentRecorder{KeepEvery, &trace};
    const double* start = run.p.u0;
    // The start is added by hand before the descent, since the figure takes the first row as the
    // start and the second as the first step.
    trace.rows.push_back(StartRow(run));
    Descend(run, start, trace.end);
    // The trace may be copied or moved; the recorder would point at the old one.
    run.recorder = DescentRecorder{};
    return trace;
}

Trace FollowDescent(const RunContext& setup, const std::function<void(const TraceRow&)>& each)
{
    Trace trace;
    RunContext& run = trace.run;
    // This must come before the keeper is made, whose constructor reads the objective from
    // trace.run. It also copies any recorder in setup, which is replaced below.
    run = setup;
    PathKeeper keeper(trace, each);
    Following following{&keeper, &run};
    run.recorder = DescentRecorder{KeepForFigure, &following};
    const double* start = run.p.u0;
    keeper.Add(StartRow(run));
    Descend(run, start, trace.end);
    // Only after the descent is the last row known; Finish adds it if the thinning left it out.
    keeper.Finish();
    // The recorder points at following, which ends with this function, so the returned trace must
    // not carry it.
    run.recorder = DescentRecorder{};
    return trace;
}

std::string ResultLine(const Trace& trace)
{
    return ResultText(trace.end, ObjectiveAt(trace.run, trace.end), trace.run.N);
}

std::string Iterations(int n) { return Formatted("%d iteration%s", n, n == 1 ? "" : "s"); }

std::string EndingText(const Trace& trace)
{
    const RunContext& r = trace.run;
    switch (r.end) {
    case Ending::converged: return Formatted("Converged: the last move was shorter than the threshold e = %g.", r.p.e);
    case Ending::left_area:
        return Formatted(
            "Left the definitions area: the last point lies outside the disc of radius Uoo = %g "
            "round (0, 0).",
            r.p.Uoo);
    case Ending::cycle:
        return Formatted(
            "Repeats a cycle of %llu points: no move will be shorter than the threshold e = %g, so "
            "the descent ends where the repeat was found.",
            static_cast<unsigned long long>(r.cycle), r.p.e);
    case Ending::stopped: {
        // The message begins "stopped: ..." or "stopped after ...".
        std::string message = StopText(r);
        const std::string word = "stopped";
        // Swaps the first word and keeps the rest: "stopped after 5 steps" would become "Stopped
        // by a limit after 5 steps". Any other message follows a colon whole.
        if (message.rfind(word, 0) == 0)
            return "Stopped by a limit" + message.substr(word.size());
        return "Stopped by a limit: " + message;
    }
    case Ending::fault: return std::string("Ended on an arithmetic fault: ") + FaultKindOfFlags(r.faults) + ".";
    }
    return "";
}
