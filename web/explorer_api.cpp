// The explorer page's C API over the library: the function descended, the
// descent on it as descent-plot follows it and its trace, one iteration's
// line search done again with every scan point and cut, the contours'
// values, and descent-map's cells and colours.
#include "explorer_api.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bits.h"
#include "fault_report.h"
#include "formatted.h"
#include "line_search.h"
#include "main_module.h"
#include "map.h"
#include "map_destinations.h"
#include "map_shades.h"
#include "min_lib1.h"
#include "min_lib2.h"
#include "number_reader.h"
#include "objective.h"
#include "params.h"
#include "plot.h"
#include "ray.h"
#include "run.h"
#include "typed_ray.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// Hands what the run reached so far to the page's hook, Module.onProgress.
EM_JS(void, ReportProgress, (), {
    if (Module['onProgress'])
        Module['onProgress']();
});
EM_JS(double, Now, (), { return performance.now(); });
#else
#include <chrono>
void ReportProgress() {}
double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
#endif

namespace {

// The scans the page walks again point by point; a longer one keeps only
// its bracket ends. And the points kept from a scan's start.
constexpr double kScanWalk = 1 << 24;
constexpr size_t kScanHead = 64;
// How often a run reports what it reached, in milliseconds.
constexpr double kProgressEvery = 100;
// The points the run keeps to find an iteration's start again: one every
// `spacing` iterations, the spacing doubled whenever they grow past this.
constexpr size_t kCheckpoints = 4096;

const char* Held(const std::string& s) { return s.c_str(); }

// ---- The fields

struct Fields {
    std::string message[kFields];
    double value[kFields] = {};
};
Fields fields;

// A text as a message quotes it: a long one shortened in its middle, so
// that the message stays readable.
std::string Quoted(const std::string& text)
{
    constexpr size_t kLong = 28;
    std::string quoted(1, '\'');
    if (text.size() <= kLong)
        quoted.append(text);
    else
        quoted.append(text, 0, 14).append("…").append(text, text.size() - 10, 10);
    return quoted.append(1, '\'');
}

// Why a field's text is not one number, and what descent's dialogue would
// take from it: the number it reads and what it leaves for the next prompt.
std::string NotANumber(const std::string& text)
{
    struct Text source {
        text.data(), text.data() + text.size()
    };
    CharSource in{NextOfText, &source};
    double value = 0;
    const bool read = ReadNumber(in, value);
    std::string rest = in.pushed != EOF ? std::string(1, static_cast<char>(in.pushed)) : std::string();
    rest.append(source.at, source.end);
    if (!read)
        return Quoted(text) + " is not a number: descent reads none from it" +
               (rest.empty() ? std::string() : " and leaves " + Quoted(rest) + " for the next prompt");
    std::string said = Quoted(text) + " is not one number: descent reads " + Shortest(value);
    if (rest.empty())
        return said + " from it";
    return said + " and leaves " + Quoted(rest) + " for the next prompt";
}

// ---- The function

struct Function {
    // The function set, shared with the runs made on it: none for Jn.
    std::shared_ptr<const TypedObjective> objective;
    const Classic* classic = FindClassic("jn");
    std::string formula = FindClassic("jn")->formula;
    std::string gradient[2] = {"-4*x*(y - x^2) - 4*x*(1 - x^2)", "(y - x^2)*2"};
    bool gradient_given = false;
    std::string explanation, may_differ;
};
Function function;
std::string function_message;
int function_part = 0, function_column = 0;

// The column a reader's message names ("at column 7: ..."), or 0.
int ColumnOf(const std::string& message)
{
    const std::string mark = "at column ";
    const size_t at = message.find(mark);
    if (at == std::string::npos)
        return 0;
    return std::atoi(message.c_str() + at + mark.size());
}

// The functions of the C library that the tapes call, in the order of the
// table of operations. The WebAssembly module's own exp, log, pow, sin and
// the rest round differently from this machine's (Debian's glibc on x86-64)
// at some points: the explorer's tests compare them at thousands of points
// each (tests/explorer/wasm_test.mjs), and none gave the same bits at every
// one, so a function that calls any of them may not give descent's result
// line bit for bit. The other operations (+ - * /, whole powers, sqrt, abs)
// are exact IEEE operations, the same everywhere.
std::string MayDiffer(const TypedFunction& f)
{
    bool used[kOpCount] = {};
    for (const Tape* tape : {&f.value, &f.gradient})
        for (const Instruction& i : tape->code)
            used[static_cast<int>(i.op)] = true;
    std::string out;
    for (int op = 0; op < kOpCount; ++op) {
        switch (static_cast<Op>(op)) {
        case Op::kConst:
        case Op::kX:
        case Op::kY:
        case Op::kAdd:
        case Op::kSub:
        case Op::kMul:
        case Op::kDiv:
        case Op::kNeg:
        case Op::kPowInt:
        case Op::kSqrt:
        case Op::kAbs:
        case Op::kSgn: continue;  // exact operations of IEEE arithmetic
        default: break;
        }
        if (used[op])
            out += (out.empty() ? "" : ", ") +
                   std::string(static_cast<Op>(op) == Op::kPow ? "pow" : OpText(static_cast<Op>(op)));
    }
    return out;
}

// The run on the function set, with these parameters and search.
RunContext SetupOf(double e, double h, double uoo, double x, double y, int search)
{
    RunContext setup;
    setup.p = Params{e, h, uoo, {x, y}};
    setup.search = search == 1 ? Search::dichotomy : Search::golden;
    setup.objective = function.objective.get();
    return setup;
}

// The gradient of the run's function at x into g.
void GradientOf(const RunContext& r, const double* x, double* g)
{
    if (r.objective != nullptr)
        r.objective->Gradient(x, g);
    else
        JgAt(x, g);
}

// ---- The last run

Trace last;                                            // what its figure draws, and how it ended
std::shared_ptr<const TypedObjective> last_objective;  // the function it ran on, kept while the trace is
bool kept_all = true;
std::string result_line, ending_text, message, csv, svg;
bool texts_made = false;

// A point of the run that an iteration can start from again.
struct Known {
    int iteration;
    double x, y;
};
std::vector<Known> checkpoints;  // in the order of the iterations
int spacing = 1;
Known cursor{-1, 0, 0};  // the start of the iteration looked at last

// What the run reached, for the progress hook.
std::vector<double> fresh;        // rows not yet handed on
std::vector<double> fresh_moves;  // the length of the move to each of them
int progress_iterations = 0;
double progress_evaluations = 0, progress_made = 0;

void AppendRow(std::vector<double>& out, const TraceRow& row)
{
    out.insert(out.end(), {static_cast<double>(row.iteration), row.x, row.y, row.jn, row.g0, row.g1, row.alp, row.a,
                           row.b, static_cast<double>(row.evaluations), static_cast<double>(row.made)});
}

void Checkpoint(const TraceRow& row)
{
    if (row.iteration % spacing != 0)
        return;
    checkpoints.push_back(Known{row.iteration, row.x, row.y});
    if (checkpoints.size() > kCheckpoints) {
        // Every other one goes: they stay evenly spaced, twice as far apart.
        spacing *= 2;
        size_t kept = 0;
        for (const Known& k : checkpoints)
            if (k.iteration % spacing == 0)
                checkpoints[kept++] = k;
        checkpoints.resize(kept);
    }
}

// ---- One iteration again

// Row k's number among the rows of the trace, or -1.
int RowOf(int k)
{
    const auto at = std::lower_bound(last.rows.begin(), last.rows.end(), k,
                                     [](const TraceRow& r, int i) { return r.iteration < i; });
    return at != last.rows.end() && at->iteration == k ? static_cast<int>(at - last.rows.begin()) : -1;
}

// The latest point known at or before iteration k: a row of the trace, a
// checkpoint or the cursor.
Known KnownBefore(int k)
{
    Known best{0, last.run.p.u0[0], last.run.p.u0[1]};
    const auto row = std::upper_bound(last.rows.begin(), last.rows.end(), k,
                                      [](int i, const TraceRow& r) { return i < r.iteration; });
    if (row != last.rows.begin())
        best = Known{std::prev(row)->iteration, std::prev(row)->x, std::prev(row)->y};
    const auto point = std::upper_bound(checkpoints.begin(), checkpoints.end(), k,
                                        [](int i, const Known& c) { return i < c.iteration; });
    if (point != checkpoints.begin() && std::prev(point)->iteration > best.iteration)
        best = *std::prev(point);
    if (cursor.iteration <= k && cursor.iteration > best.iteration)
        best = cursor;
    return best;
}

// Rows from..to of the descent again, from the point known at from - 1:
// the descent goes on from there for as many iterations as it takes, its
// counter set so that it stops right after iteration to. Each row is
// handed to each with its iteration in the run. Where the descent from
// there meets a point again before to (it repeats a cycle that the run
// found later), returns the iteration where the repeat began and its
// length, for the caller to go round the cycle; otherwise {0, 0}.
struct Repeat {
    int from;
    int length;
};
template <class Each>
Repeat Again(const Known& start, int to, Each each)
{
    RunContext setup = last.run;
    setup.p.u0[0] = start.x;
    setup.p.u0[1] = start.y;
    const int steps = to - start.iteration;
    setup.N = INT_MAX - steps;
    setup.work = Work{};
    setup.end = Ending::converged;
    const int shift = start.iteration - setup.N;
    const Trace again = FollowDescent(setup, [&](const TraceRow& r) {
        if (r.iteration == 0)
            return;
        TraceRow row = r;
        row.iteration += shift;
        each(row);
    });
    if (again.run.end == Ending::cycle && again.run.N + shift < to) {
        const int found = again.run.N + shift;
        const int length = static_cast<int>(again.run.cycle);
        return Repeat{found - length, length};
    }
    return Repeat{0, 0};
}

// Iteration k's row and the point it started from; false where k is no
// iteration of the run. The last iteration of a run that ended inside it
// (a stop or a fault before its move) has no row: it started where the run
// ended, and its row holds its gradient alone.
bool IterationOf(int k, TraceRow& row, double* from)
{
    const int recorded = last.rows.empty() ? 0 : last.rows.back().iteration;
    if (k < 1 || k > last.run.N)
        return false;
    if (k > recorded) {
        from[0] = last.end[0];
        from[1] = last.end[1];
        double g[2];
        GradientOf(last.run, from, g);
        row = TraceRow{k, NAN, NAN, NAN, g[0], g[1], NAN, NAN, NAN, 0, 0};
        return true;
    }
    const int at = RowOf(k);
    const int before = RowOf(k - 1);
    if (at >= 0 && before >= 0) {
        row = last.rows[static_cast<size_t>(at)];
        from[0] = last.rows[static_cast<size_t>(before)].x;
        from[1] = last.rows[static_cast<size_t>(before)].y;
        return true;
    }
    int target = k;
    Known start = KnownBefore(k - 1);
    bool found = false;
    for (int tries = 0; tries < 2 && !found; ++tries) {
        Known previous = start;
        const Repeat repeat = Again(start, target, [&](const TraceRow& r) {
            if (r.iteration == target) {
                row = r;
                from[0] = previous.x;
                from[1] = previous.y;
                found = true;
            }
            previous = Known{r.iteration, r.x, r.y};
        });
        if (found || repeat.length == 0)
            break;
        // The points repeat from repeat.from on: iteration k starts where
        // the one a whole number of turns earlier did.
        const int turns = (k - 1 - repeat.from) / repeat.length;
        target = k - turns * repeat.length;
    }
    if (!found)
        return false;
    row.iteration = k;
    cursor = Known{k, row.x, row.y};
    return true;
}

// A line that keeps the scan points it evaluates: a plain function object,
// which offers the scan no skip-ahead, so that the scan over it makes every
// shift of the method, one evaluation each; it keeps the first kScanHead
// points and a ring of the latest kScanKept.
template <class Line>
struct Walked {
    const Line* line;
    std::vector<double>* head;
    std::vector<double>* ring;
    std::uint64_t* count;

    double operator()(double alf) const
    {
        const double value = (*line)(alf);
        if (head->size() < 2 * kScanHead) {
            head->insert(head->end(), {alf, value});
        } else {
            const std::uint64_t i = *count - kScanHead;
            const auto at = static_cast<size_t>(i % kScanKept) * 2;
            if (ring->size() < 2 * static_cast<size_t>(kScanKept)) {
                ring->insert(ring->end(), {alf, value});
            } else {
                (*ring)[at] = alf;
                (*ring)[at + 1] = value;
            }
        }
        ++*count;
        return value;
    }
};

struct Detail {
    std::vector<double> row;  // the trace row and the point it started from
    std::vector<double> scan;
    double scan_total = 0;
    int scan_first = 0;
    bool walked = false;  // the scan's points were walked again, not only its bracket's ends
    double evaluations = 0;
    std::vector<double> cuts;
    double step = 0;
    double angle = NAN;  // the turn from this move to the next, in degrees
};
Detail detail;

// The angle in degrees between the moves against the gradients g and n.
double Turn(const double* g, const double* n)
{
    const double dot = g[0] * n[0] + g[1] * n[1];
    const double cross = g[0] * n[1] - g[1] * n[0];
    if ((g[0] == 0 && g[1] == 0) || (n[0] == 0 && n[1] == 0))
        return NAN;
    return std::atan2(std::fabs(cross), dot) * (180 / M_PI);
}

// The scan points of the iteration along J in their order: the scan of the
// run's parameters walked over a line that keeps them.
template <class Line>
void WalkScan(const Line& J, const RunContext& run)
{
    std::vector<double> head, ring;
    std::uint64_t count = 0;
    RunContext walk;
    walk.p = run.p;
    FindSegmAlong(walk, Walked<Line>{&J, &head, &ring, &count});
    detail.scan = head;
    detail.scan_first = static_cast<int>(head.size() / 2);
    // The ring's oldest pair first.
    const size_t pairs = ring.size() / 2;
    const size_t oldest = count > kScanHead + kScanKept ? static_cast<size_t>((count - kScanHead) % kScanKept) : 0;
    for (size_t i = 0; i < pairs; ++i) {
        const size_t at = (oldest + i) % pairs * 2;
        detail.scan.insert(detail.scan.end(), {ring[at], ring[at + 1]});
    }
    if (count <= kScanHead + kScanKept)
        detail.scan_first = 0;  // no point left out between them
}

// The line search of the iteration along J: the scan as the run made it,
// then its points again where there are few enough to walk, and the search
// with every cut.
template <class Line>
void SearchAgain(const Line& J, RunContext& run)
{
    FindSegm(run, J);
    detail.scan_total = static_cast<double>(run.work.method);
    detail.walked = detail.scan_total <= kScanWalk;
    if (detail.walked) {
        WalkScan(J, run);
    } else {
        for (double end : {run.a, run.b})
            detail.scan.insert(detail.scan.end(), {end, J(end)});
    }
    if (run.work.stop == Stop::none) {
        SearchWatched(run, J, [](const line::Cut& c) {
            detail.cuts.insert(detail.cuts.end(),
                               {static_cast<double>(c.points), c.t[0], c.Jt[0], c.t[1], c.Jt[1], c.a1, c.b1, c.kept});
        });
        detail.step = run.uz;
    }
    detail.evaluations = static_cast<double>(run.work.method);
}

}  // namespace

extern "C" {

int explorer_set_function(const char* text, const char* gradient)
{
    std::unique_ptr<TypedObjective> read;
    std::string error;
    const std::optional<std::string> g = gradient[0] != '\0' ? std::optional<std::string>(gradient) : std::nullopt;
    if (!ReadObjective(std::string(text), g, read, error)) {
        function_message = "descent: " + error;
        function_part = error.rfind("--gradient", 0) == 0 ? 1 : 0;
        function_column = ColumnOf(error);
        return 0;
    }
    function_message.clear();
    function_part = function_column = 0;
    Function f;
    if (read != nullptr) {
        const TypedFunction& typed = read->function();
        f.classic = read->classic();
        f.formula = Text(typed.graph, typed.f);
        for (int i = 0; i < 2; ++i) {
            const int node = i == 0 ? typed.gx : typed.gy;
            f.gradient[i] = node == kZero ? "0" : Text(typed.graph, node);
        }
        f.gradient_given = !typed.gradient_text.empty();
        f.explanation = Explanation(read.get());
        f.may_differ = MayDiffer(typed);
        f.objective = std::move(read);
    } else {
        f.explanation = Explanation(nullptr);
    }
    function = std::move(f);
    return 1;
}

const char* explorer_function_message() { return Held(function_message); }
int explorer_function_part() { return function_part; }
int explorer_function_column() { return function_column; }
const char* explorer_function_name() { return function.classic != nullptr ? function.classic->name : ""; }
const char* explorer_function_formula() { return Held(function.formula); }
const char* explorer_function_gradient(int i) { return Held(function.gradient[i == 1 ? 1 : 0]); }
int explorer_function_gradient_given() { return function.gradient_given ? 1 : 0; }
const char* explorer_function_description() { return function.classic != nullptr ? function.classic->description : ""; }

const char* explorer_function_explanation()
{
    if (function.explanation.empty())
        function.explanation = Explanation(function.objective.get());
    return Held(function.explanation);
}

const char* explorer_function_may_differ() { return Held(function.may_differ); }

int explorer_landmarks()
{
    return function.classic != nullptr ? static_cast<int>(function.classic->landmarks.size()) : 0;
}

void explorer_landmark(int i, double* out)
{
    const Landmark& l = function.classic->landmarks[static_cast<size_t>(i)];
    out[0] = l.x;
    out[1] = l.y;
}

int explorer_landmark_kind(int i)
{
    switch (function.classic->landmarks[static_cast<size_t>(i)].kind) {
    case LandmarkKind::kMinimum: return 0;
    case LandmarkKind::kSaddle: return 1;
    case LandmarkKind::kMaximum: return 2;
    }
    return 0;
}

const char* explorer_landmark_label(int i) { return function.classic->landmarks[static_cast<size_t>(i)].label; }

int explorer_function_window(double* out)
{
    const Classic* c = function.classic;
    if (c == nullptr)
        return 0;
    out[0] = c->x_min;
    out[1] = c->x_max;
    out[2] = c->y_min;
    out[3] = c->y_max;
    return 1;
}

int explorer_classics() { return static_cast<int>(Classics().size()); }
const char* explorer_classic_name(int i) { return Classics()[static_cast<size_t>(i)].name; }
const char* explorer_classic_formula(int i) { return Classics()[static_cast<size_t>(i)].formula; }

int explorer_read(const char* e, const char* h, const char* uoo, const char* x, const char* y)
{
    const char* texts[kFields] = {e, h, uoo, x, y};
    int refused = 0;
    for (int i = 0; i < kFields; ++i) {
        fields.message[i].clear();
        double value = 0;
        if (!ParseNumber(texts[i], value)) {
            fields.message[i] = NotANumber(texts[i]);
            ++refused;
            continue;
        }
        // The reader falls back on strtod where the standard library has no
        // from_chars for doubles, as in WebAssembly, whose strtod drops the
        // sign of a nan: the text keeps it.
        if (std::isnan(value))
            value = std::copysign(value, texts[i][0] == '-' ? -1.0 : 1.0);
        fields.value[i] = value;
        // Each value checked in a block of defaults, so that its refusal is its own.
        Params p;
        double* target[kFields] = {&p.e, &p.h, &p.Uoo, &p.u0[0], &p.u0[1]};
        *target[i] = value;
        std::vector<Refusal> r = Refusals(p);
        if (!r.empty()) {
            fields.message[i] = "descent: " + RefusalText(r.front());
            ++refused;
        }
    }
    return refused;
}

const char* explorer_field_message(int field) { return Held(fields.message[field]); }

double explorer_field_value(int field) { return fields.value[field]; }

int explorer_run(double e, double h, double uoo, double x, double y, int search)
{
    checkpoints.clear();
    spacing = 1;
    cursor = Known{-1, 0, 0};
    fresh.clear();
    fresh_moves.clear();
    progress_iterations = 0;
    progress_evaluations = progress_made = 0;
    double next_report = Now() + kProgressEvery;
    std::uint64_t rows = 0;
    // The clock is read every `stride` rows, a stride that keeps its reads
    // about a millisecond apart whether the iterations are quick or slow.
    std::uint64_t stride = 1, since = 0;
    double read = Now();
    double previous[2] = {NAN, NAN};
    last_objective = function.objective;
    last = FollowDescent(SetupOf(e, h, uoo, x, y, search), [&](const TraceRow& row) {
        ++rows;
        progress_iterations = row.iteration;
        progress_evaluations += static_cast<double>(row.evaluations);
        progress_made += static_cast<double>(row.made);
        Checkpoint(row);
        // While the path is short every row goes to the page; then only the latest.
        if (row.iteration >= kKeepAll) {
            fresh.clear();
            fresh_moves.clear();
        }
        AppendRow(fresh, row);
        const double reached[2] = {row.x, row.y};
        fresh_moves.push_back(row.iteration == 0 ? NAN : ro2(previous, reached));
        previous[0] = row.x;
        previous[1] = row.y;
        if (++since < stride)
            return;
        since = 0;
        const double now = Now();
        if (now - read < 1 && stride < 4096)
            stride *= 2;
        else if (now - read > 4 && stride > 1)
            stride /= 2;
        read = now;
        if (now >= next_report) {
            ReportProgress();
            fresh.clear();
            fresh_moves.clear();
            next_report = now + kProgressEvery;
        }
    });
    fresh.clear();
    fresh_moves.clear();
    kept_all = last.rows.size() == rows;
    texts_made = false;
    csv.clear();
    svg.clear();
    return static_cast<int>(last.rows.size());
}

const double* explorer_progress_rows() { return fresh.data(); }
const double* explorer_progress_moves() { return fresh_moves.data(); }
int explorer_progress_count() { return static_cast<int>(fresh.size() / kTraceColumns); }
double explorer_progress_iterations() { return progress_iterations; }
double explorer_progress_evaluations() { return progress_evaluations; }
double explorer_progress_made() { return progress_made; }

}  // extern "C"

namespace {

// The grid of a window in w by h cells, of the function set.
MapGrid GridOf(double x0, double x1, double y0, double y1, int w, int hgt)
{
    MapGrid grid;
    grid.objective = function.objective.get();
    grid.x[0] = x0;
    grid.x[1] = x1;
    grid.y[0] = y0;
    grid.y[1] = y1;
    grid.width = w;
    grid.height = hgt;
    return grid;
}

// The map begun: its destinations as its rows came, the cells of each, and
// the rows of its legend.
struct MapSorting {
    std::unique_ptr<Destinations> destinations;
    std::vector<std::uint64_t> cells;
    HueRows hues;
    std::shared_ptr<const TypedObjective> objective;  // kept while the destinations know it
};
MapSorting map;

// The texts of the last run, made when first asked for.
void MakeTexts()
{
    if (texts_made)
        return;
    texts_made = true;
    const RunContext& r = last.run;
    result_line = r.end == Ending::stopped || r.end == Ending::fault ? "" : ResultLine(last);
    ending_text = EndingText(last);
    switch (r.end) {
    case Ending::stopped: message = "descent: " + StopText(r); break;
    case Ending::cycle: message = "descent: " + CycleText(r); break;
    case Ending::fault:
        message = std::string(kFaultReportBefore).append(FaultKindOfFlags(r.faults)).append(kFaultReportAfter);
        message.pop_back();  // the last new line
        break;
    default: message.clear();
    }
}

}  // namespace

extern "C" {

const double* explorer_trace()
{
    static std::vector<double> table;
    table.clear();
    for (const TraceRow& row : last.rows)
        AppendRow(table, row);
    return table.data();
}

int explorer_kept_all() { return kept_all ? 1 : 0; }

const double* explorer_moves()
{
    static std::vector<double> moves;
    moves.clear();
    for (size_t i = 0; i < last.rows.size(); ++i) {
        const TraceRow& row = last.rows[i];
        if (i == 0) {
            moves.push_back(NAN);
            continue;
        }
        const TraceRow& before = last.rows[i - 1];
        if (before.iteration == row.iteration - 1) {
            const double u[2] = {before.x, before.y}, v[2] = {row.x, row.y};
            moves.push_back(ro2(u, v));
        } else {
            moves.push_back(row.alp * std::hypot(row.g0, row.g1));
        }
    }
    return moves.data();
}

const char* explorer_result_line()
{
    MakeTexts();
    return Held(result_line);
}

const char* explorer_ending() { return EndingName(last.run.end); }

const char* explorer_ending_text()
{
    MakeTexts();
    return Held(ending_text);
}

const char* explorer_message()
{
    MakeTexts();
    return Held(message);
}

int explorer_iterations() { return last.run.N; }

double explorer_evaluations() { return static_cast<double>(last.run.work.method); }

double explorer_made() { return static_cast<double>(last.run.work.made); }

double explorer_charged() { return static_cast<double>(last.run.work.charged); }

double explorer_budget() { return static_cast<double>(last.run.work.limit); }

const char* explorer_csv()
{
    if (csv.empty() && kept_all)
        csv = TraceCsv(last);
    return Held(csv);
}

const char* explorer_svg()
{
    if (svg.empty())
        svg = TraceSvg(last);
    return Held(svg);
}

int explorer_iteration(int k)
{
    detail = Detail{};
    TraceRow row;
    double from[2];
    if (!IterationOf(k, row, from))
        return 0;
    AppendRow(detail.row, row);
    detail.row.insert(detail.row.end(), {from[0], from[1]});
    RunContext run;
    run.p = last.run.p;
    run.search = last.run.search;
    run.objective = last.run.objective;
    OnRunLine(run, from, [&run](const auto& J) { SearchAgain(J, run); });
    double next[2] = {NAN, NAN};  // the gradient where the move ends, against which the next one goes
    if (std::isfinite(row.x) && std::isfinite(row.y)) {
        const double reached[2] = {row.x, row.y};
        const double g[2] = {row.g0, row.g1};
        GradientOf(last.run, reached, next);
        detail.angle = Turn(g, next);
    }
    detail.row.insert(detail.row.end(), {next[0], next[1]});
    return static_cast<int>(detail.scan.size() / 2);
}

const double* explorer_iteration_row() { return detail.row.data(); }

const double* explorer_scan() { return detail.scan.data(); }

double explorer_scan_total() { return detail.scan_total; }

int explorer_scan_first() { return detail.scan_first; }

int explorer_scan_walked() { return detail.walked ? 1 : 0; }

double explorer_iteration_evaluations() { return detail.evaluations; }

double explorer_step() { return detail.step; }

double explorer_angle() { return detail.angle; }

int explorer_cuts() { return static_cast<int>(detail.cuts.size() / kCutColumns); }

const double* explorer_cut_data() { return detail.cuts.data(); }

void explorer_line(double x, double y, const double* alf, int n, double* out)
{
    const double u[2] = {x, y};
    RunContext run = SetupOf(0, 0, 0, x, y, 0);
    OnRunLine(run, u, [&](const auto& J) {
        for (int i = 0; i < n; ++i)
            out[i] = J(alf[i]);
    });
}

const char* explorer_number_text(double x)
{
    static std::string text;
    text = Shortest(x);
    return Held(text);
}

void explorer_grid(double x0, double x1, double y0, double y1, int w, int h, double* out)
{
    const RunContext run = SetupOf(0, 0, 0, 0, 0, 0);
    const MapGrid grid = GridOf(x0, x1, y0, y1, w, h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            double u[2];
            CellStart(grid, row, col, u);
            const double value = ObjectiveAt(run, u);
            out[row * w + col] = std::isfinite(value) ? value : NAN;
        }
}

int explorer_map_row(double e, double h, double uoo, int search, double x0, double x1, double y0, double y1, int w,
                     int hgt, int row, std::uint8_t* ending, double* ends, std::int32_t* n)
{
    MapGrid grid = GridOf(x0, x1, y0, y1, w, hgt);
    grid.params = Params{e, h, uoo, {0, 0}};
    grid.search = search == 1 ? Search::dichotomy : Search::golden;
    int largest = 0;
    for (int col = 0; col < w; ++col) {
        double start[2];
        CellStart(grid, row, col, start);
        const Cell cell = DescendCell(grid, row, col, start);
        ending[col] = static_cast<std::uint8_t>(cell.ending);
        ends[2 * col] = cell.end[0];
        ends[2 * col + 1] = cell.end[1];
        n[col] = cell.N;
        largest = std::max(largest, cell.N);
    }
    return largest;
}

void explorer_cell_start(double x0, double x1, double y0, double y1, int w, int hgt, int row, int col, double* out)
{
    CellStart(GridOf(x0, x1, y0, y1, w, hgt), row, col, out);
}

void explorer_map_begin(double e, double x0, double x1, double y0, double y1, int w, int hgt)
{
    MapGrid grid = GridOf(x0, x1, y0, y1, w, hgt);
    grid.params.e = e;
    map = MapSorting{std::make_unique<Destinations>(grid), {}, {}, function.objective};
}

int explorer_map_take(const std::uint8_t* ending, const double* ends, int w, std::int32_t* where)
{
    if (!map.destinations)
        return 0;
    for (int col = 0; col < w; ++col) {
        Cell cell;
        cell.ending = static_cast<Ending>(ending[col]);
        cell.end[0] = ends[2 * col];
        cell.end[1] = ends[2 * col + 1];
        const int d = map.destinations->Take(cell);
        if (static_cast<size_t>(d) >= map.cells.size())
            map.cells.resize(static_cast<size_t>(d) + 1, 0);
        ++map.cells[static_cast<size_t>(d)];
        where[col] = d;
    }
    HueRows hues = map.destinations->Rows(map.cells);
    // The hues of the destinations taken before: the same unless the rows
    // they go to moved.
    const size_t before = map.hues.row_of.size();
    bool changed = hues.rows.size() != map.hues.rows.size();
    for (size_t d = 0; d < before && !changed; ++d)
        changed = hues.rows[hues.row_of[d]].hue != map.hues.rows[map.hues.row_of[d]].hue;
    map.hues = std::move(hues);
    return changed && before > 0 ? 1 : 0;
}

int explorer_map_legend() { return static_cast<int>(map.hues.rows.size()); }

const char* explorer_map_legend_name(int k) { return Held(map.hues.rows[static_cast<size_t>(k)].name); }

const char* explorer_map_legend_text(int k) { return Held(map.hues.rows[static_cast<size_t>(k)].text); }

double explorer_map_legend_cells(int k) { return static_cast<double>(map.hues.cells[static_cast<size_t>(k)]); }

void explorer_map_legend_hue(int k, std::uint8_t* rgb)
{
    const Rgb& hue = map.hues.rows[static_cast<size_t>(k)].hue;
    std::copy(hue.begin(), hue.end(), rgb);
}

void explorer_map_colours(const std::int32_t* where, const std::int32_t* n, int count, int top, std::uint8_t* rgba)
{
    for (int i = 0; i < count; ++i) {
        const size_t d = static_cast<size_t>(where[i]);
        const Rgb hue = d < map.hues.row_of.size() ? map.hues.rows[map.hues.row_of[d]].hue : Rgb{255, 255, 255};
        const Rgb c = ShadeOf(hue, LevelOf(n[i], top));
        std::copy(c.begin(), c.end(), rgba + 4 * i);
        rgba[4 * i + 3] = 255;
    }
}

int explorer_scale_top(int largest_n) { return ScaleTop(largest_n); }

int explorer_map_side_limit() { return kMaxSide; }
}
