// The line function, the step choice, the distance and area tests and the descent.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "block.h"
#include "fault_report.h"
#include "plain_trace.h"

namespace {

// Checks the steepest-descent pieces from the bottom up: values along a gradient ray, the step
// chosen on it, then whole descents. The same work is reached in two ways, through block variables
// such as e, h, Uoo, u0, uz and N that persist between calls, and through a RunContext given to
// Descend, which carries its own settings and results. Expected results come from hand-checkable
// numbers, from PlainTrace and from a stored CSV trace. Most comparisons are exact, so a change
// that only reorders floating-point operations can fail here.
class LineFunction : public BlockTest {};

TEST_F(LineFunction, ValuesAlongKnownRays)
{
    struct Case {
        double u0, u1, alf, value, tolerance;
    };
    // With Jn = (y - x^2)^2 + (1 - x^2)^2 the gradient at (0, 1) is (0, 2), so step alf lands on
    // (0, 1 - 2*alf): alf = 1.5 gives (0, -2) and 4 + 1 = 5. At (0, 0) the gradient is zero, so
    // the value stays 1 for every alf. Tolerance 0 demands equality; only the decimals rounded in
    // this table get slack.
    const Case cases[] = {
        {0, 1, 0, 2, 0},
        {0, 1, 0.5, 1, 0},
        {0, 1, 1, 2, 0},
        {0, 1, 1.5, 5, 0},
        {0, 1, -0.5, 5, 0},
        {0, 0, 0, 1, 0},
        {0, 0, 123.5, 1, 0},
        {0, 0, -7, 1, 0},
        {7, 1, 0, 4608, 0},
        {7, 1, 0.001, 615.683, 1e-3},
        {7, 1, 0.002, 4.7701, 1e-4},
        {7, 1, 0.003, 0.041755, 1e-6},
        {7, 1, 0.004, 332.146, 1e-3},
    };
    for (const auto& c : cases) {
        double u[2] = {c.u0, c.u1};
        double value = J(c.alf, u);
        EXPECT_NEAR(value, c.value, c.tolerance) << c.u0 << "," << c.u1 << " at " << c.alf;
        // J must work on a copy of the point: the calls below reuse u and need the original start.
        EXPECT_EQ(u[0], c.u0);
        EXPECT_EQ(u[1], c.u1);
        EXPECT_EQ(J(0, u), Jn(u));
        // Both lines that the searches walk give the same bits.
        EXPECT_EQ(LineFrom<Ray>(u)(c.alf), value);
        EXPECT_EQ(LineFrom<PlainLine>(u)(c.alf), value);
    }
}

class Geometry : public BlockTest {};

TEST_F(Geometry, DistanceAndArea)
{
    double o[2] = {0, 0};
    double p[2] = {3, 4};
    EXPECT_EQ(ro2(o, p), 5.0);
    EXPECT_EQ(ro2(p, o), 5.0);
    // p lies exactly 5 from the origin, so the two radii sit on and just under its distance. The
    // result is 1 within Uoo and 0 beyond it, the reverse of what the name suggests.
    Uoo = 5;
    EXPECT_EQ(OutSpace(p), 1);  // the edge counts as inside
    Uoo = 4.999;
    EXPECT_EQ(OutSpace(p), 0);
}

class StepChoice : public BlockTest {};

TEST_F(StepChoice, AlphaReturnsTheStepAndKeepsTheBracket)
{
    // From (0, 1) the line function is (1 - 2*alf)^2 + 1, whose minimum is at alf = 0.5.
    double u[2] = {0, 1};
    RunContext plain = RunWith(0.000001, 0.001, 1000);
    RunContext ray = plain;
    double plain_step = Alpha(plain, LineFrom<PlainLine>(u));
    double ray_step = Alpha(ray, LineFrom<Ray>(u));
    // This form takes no context: it leaves the step in uz and the bracket in a and b. It can
    // equal the other two only while the block holds the same e and h as they do.
    double step = Alpha(u);
    EXPECT_NEAR(step, 0.5, 1e-6);
    EXPECT_EQ(plain_step, step);
    EXPECT_EQ(ray_step, step);
    EXPECT_EQ(uz, step);
    EXPECT_EQ(plain.uz, step);
    // The bracket reaches one h = 0.001 to either side of 0.5. The trailing digits are rounding
    // and part of the check; a literal 0.499 would fail.
    EXPECT_EQ(a, 0.4990000000000004);
    EXPECT_EQ(b, 0.5010000000000003);
    EXPECT_EQ(ray.a, a);
    EXPECT_EQ(ray.b, b);
}

// One descent and what it must end with.
struct DescentCase {
    const char* name;
    double area;        // Uoo
    double x0, x1;      // original point
    int iterations;     // expected N, or 0 for "fewer than 100"
    double end0, end1;  // expected end point
    // Applies to both coordinates; 0 asks for the exact point.
    double end_tolerance;
    double value, value_tolerance;  // expected Jn at the end
    Ending end;
};

class Descent : public BlockTest {};

TEST_F(Descent, EndsWhereTheMethodSays)
{
    // The area cases turn on distances from the origin. The first move from (7, 1) reaches a point
    // about 1.67 away, beyond 1.5; the start itself is about 7.07 away, beyond 5, yet the run goes
    // on; the minimum (1, 1) is about 1.41 away, beyond 1.2. A run that leaves the area ends on
    // the outside point and is not pulled back to the edge.
    const DescentCase cases[] = {
        {"defaults", 1000, 7, 1, 0, -1, 1, 1e-4, 0, 1e-8, Ending::converged},
        {"first point outside", 1.5, 7, 1, 1, -1.0684, 1.2882, 1e-4, 0.0415, 1e-4, Ending::left_area},
        {"start outside, not tested", 5, 7, 1, 0, -1, 1, 1e-4, 0, 1e-8, Ending::converged},
        {"minimum outside the area", 1.2, 0.5, 0.5, 2, 0.9747, 0.9975, 1e-4, 0.00476, 1e-5, Ending::left_area},
        {"saddle", 1000, 0, 0, 1, 0, 0, 0, 1, 0, Ending::converged},
        {"minimum", 1000, 1, 1, 1, 1, 1, 0, 0, 0, Ending::converged},
    };
    for (const auto& c : cases) {
        // Needed for each case because N keeps counting across descents and the settings of the
        // previous case would remain.
        ResetBlock();
        Uoo = c.area;
        u0[0] = c.x0;
        u0[1] = c.x1;
        double value = Gradient(u0, um);
        EXPECT_EQ(ProgramWork().stop, Stop::none) << c.name;
        EXPECT_EQ(ProgramRun().end, c.end) << c.name;
        if (c.iterations > 0) {
            EXPECT_EQ(N, c.iterations) << c.name;
        } else {
            EXPECT_LT(N, 100) << c.name;
        }
        EXPECT_NEAR(um[0], c.end0, c.end_tolerance) << c.name;
        EXPECT_NEAR(um[1], c.end1, c.end_tolerance) << c.name;
        EXPECT_NEAR(value, c.value, c.value_tolerance) << c.name;
        // The returned value must belong to the end point itself, not to the point before the last
        // move.
        EXPECT_EQ(value, Jn(um)) << c.name;
        EXPECT_EQ(u0[0], c.x0) << c.name;
        EXPECT_EQ(u0[1], c.x1) << c.name;
    }
}

TEST_F(Descent, FirstStepOfTheDefaultRun)
{
    struct Watch {
        int calls = 0;
        double alp = 0, a = 0, b = 0, x = 0, y = 0;
    } watch;
    RunContext r = RunWith(0.000001, 0.001, 1000);
    // The callback captures nothing, so its state travels through ctx; watch must outlive the
    // descent.
    r.recorder.ctx = &watch;
    r.recorder.record = [](void* ctx, const Iteration& it) {
        auto* w = static_cast<Watch*>(ctx);
        // Only the first iteration is kept, but every call is counted, so that the total can be
        // compared with N.
        if (w->calls++ == 0) {
            w->alp = it.alp;
            w->a = it.a;
            w->b = it.b;
            w->x = it.u1[0];
            w->y = it.u1[1];
        }
    };
    double end[2];
    Descend<MethodLine>(r, r.p.u0, end);
    EXPECT_EQ(watch.calls, r.N);
    EXPECT_NEAR(watch.alp, 0.0030016, 1e-7);
    // At 0.002, 0.003 and 0.004 the line function is 4.7701, 0.041755 and 332.146, so the bracket
    // is one h on each side of the lowest scanned value.
    EXPECT_EQ(watch.a, 0.002);
    EXPECT_EQ(watch.b, 0.004);
    // The gradient at (7, 1) is (2688, -96), so a step of 0.0030016 gives x = 7 - 8.068 and y = 1
    // + 0.288.
    EXPECT_NEAR(watch.x, -1.0684, 1e-4);
    EXPECT_NEAR(watch.y, 1.2882, 1e-4);
    double first[2] = {watch.x, watch.y};
    EXPECT_NEAR(Jn(first), 0.0415, 1e-4);
}

TEST_F(Descent, AFirstMoveShorterThanEEndsAtOnce)
{
    // Near the minimum the first move is already below a coarse threshold.
    e = 0.01;
    u0[0] = 1.001;
    u0[1] = 1.001;
    double value = Gradient(u0, um);
    EXPECT_EQ(N, 1);
    double u[2] = {u0[0], u0[1]};
    double g[2];
    Jg(u, g);
    // The point after the short move is the result, not the start. The end is recomputed with the
    // same operations, so equality holds to the bit.
    EXPECT_EQ(um[0], u[0] - g[0] * uz);
    EXPECT_EQ(um[1], u[1] - g[1] * uz);
    EXPECT_EQ(value, J(uz, u));
}

TEST_F(Descent, AMoveExactlyELongGoesOn)
{
    // From (0, 1) with h = 1.5 the first move is 1.1458980337503153 long;
    // with e equal to it the descent takes a second iteration.
    e = 1.1458980337503153;
    // The gradient at (0, 1) has length 2, so the move is twice the chosen step of about 0.57295.
    // Only a move strictly shorter than e ends the descent.
    h = 1.5;
    u0[0] = 0;
    u0[1] = 1;
    Gradient(u0, um);
    EXPECT_EQ(N, 2);
}

TEST_F(Descent, CounterCountsOn)
{
    Gradient(u0, um);
    int first = N;
    EXPECT_GE(first, 1);
    Gradient(u0, um);
    // The first call leaves u0 unchanged, so the second repeats the same iterations and adds them
    // to N instead of starting from zero.
    EXPECT_EQ(N, 2 * first);
}

// Thresholds far below what double precision resolves: the runs that end by
// themselves end exactly where the method ends, and the runs that would
// cycle forever end where the repeat is found.
TEST_F(Descent, TinyThresholdsEndExactlyOrOnACycle)
{
    struct Case {
        const char* name;
        double e, h, Uoo, x, y;
        Ending end;
        int iterations;
        // Length of the repeat in iterations: 2 where two points alternate, 0 where the run
        // converges.
        std::uint64_t cycle;
    };
    const Case cases[] = {
        {"e = 4e-16 from (7, 1)", 4e-16, 0.001, 1000, 7, 1, Ending::converged, 122, 0},
        {"e = 1e-16 from (0.1, -4)", 1e-16, 0.001, 1000, 0.1, -4, Ending::converged, 53, 0},
        {"e = 1e-300 from (7, 1)", 1e-300, 0.001, 1000, 7, 1, Ending::cycle, 129, 2},
        {"e = 1e-300 from (0.5, 0.5), h = 0.01", 1e-300, 0.01, 1000, 0.5, 0.5, Ending::cycle, 33, 2},
    };
    for (const auto& c : cases) {
        // Both lines must end at the same iteration: at these thresholds a difference in one bit
        // could move the point where a repeat is found.
        for (bool plain : {false, true}) {
            RunContext r = RunWith(c.e, c.h, c.Uoo, c.x, c.y);
            double end[2];
            if (plain)
                Descend<PlainLine>(r, r.p.u0, end);
            else
                Descend<Ray>(r, r.p.u0, end);
            EXPECT_EQ(r.end, c.end) << c.name;
            EXPECT_EQ(r.work.stop, Stop::none) << c.name;
            if (c.iterations > 0) {
                EXPECT_EQ(r.N, c.iterations) << c.name;
            }
            EXPECT_EQ(r.cycle, c.cycle) << c.name;
        }
    }
}

// The default run's trace at full precision, as docs/default-path.csv holds
// it, is the method's as written: every point, value, gradient, step and
// bracket to the bit, and the evaluations of each iteration; and so is the
// program's own run.
TEST_F(Descent, DefaultRunFollowsTheMethodAsWrittenBitForBit)
{
    const std::vector<PlainRow> plain = PlainTrace(Params{});
    // Row 0 is the start and 47 iterations follow. A fatal check, because the rows are indexed
    // below.
    ASSERT_EQ(plain.size(), 48u);
    // The order must match the first nine columns of the CSV, which are compared by index.
    auto fields = [](const PlainRow& p) {
        return std::vector<double>{double(p.iteration), p.x, p.y, p.jn, p.gx, p.gy, p.alp, p.a, p.b};
    };
    // An empty CSV field is read as NaN, which never equals itself, so two NaNs have to be
    // accepted explicitly.
    auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };

    std::ifstream file(DESCENT_SOURCE_DIR "/docs/default-path.csv");
    ASSERT_TRUE(file.good());
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "iteration,x,y,Jn,gx,gy,alp,a,b,evaluations,made,search");
    size_t k = 0;
    for (; std::getline(file, line); ++k) {
        // Stops before a file with too many rows would index past the trace; the count after the
        // loop catches one with too few.
        ASSERT_LT(k, plain.size());
        std::vector<std::string> row;
        std::stringstream text(line);
        // getline yields no field after a trailing comma, so a row has 12 fields only if its last
        // column is filled.
        for (std::string field; std::getline(text, field, ',');)
            row.push_back(field);
        ASSERT_EQ(row.size(), 12u) << line;
        const std::vector<double> expected = fields(plain[k]);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(same(row[i].empty() ? NAN : std::strtod(row[i].c_str(), nullptr), expected[i]))
                << "iteration " << k << ", column " << i << ": " << row[i];
        // The count is compared as text and is empty for the start row, which has no search behind
        // it. The column "made" is not compared.
        EXPECT_EQ(row[9], k == 0 ? "" : std::to_string(plain[k].evaluations)) << "iteration " << k;
        EXPECT_EQ(row[11], "golden");
    }
    EXPECT_EQ(k, plain.size());

    struct Seen {
        std::vector<PlainRow> rows;
    } seen;
    RunContext r = RunWith(0.000001, 0.001, 1000);
    r.recorder.ctx = &seen;
    r.recorder.record = [](void* ctx, const Iteration& it) {
        static_cast<Seen*>(ctx)->rows.push_back(
            {it.N, it.u1[0], it.u1[1], Jn(it.u1), it.ug[0], it.ug[1], it.alp, it.a, it.b, it.method});
    };
    double end[2];
    Descend<MethodLine>(r, r.p.u0, end);
    // The recorder is called once per iteration and not for the start, hence the offset of one
    // against the plain rows.
    ASSERT_EQ(seen.rows.size() + 1, plain.size());
    for (size_t n = 0; n < seen.rows.size(); ++n) {
        EXPECT_EQ(fields(seen.rows[n]), fields(plain[n + 1])) << "iteration " << n + 1;
        EXPECT_EQ(seen.rows[n].evaluations, plain[n + 1].evaluations) << "iteration " << n + 1;
    }
}

// What the method as written makes of the runs whose counts the README
// gives for either search: iterations, and evaluations of the line function.
TEST_F(Descent, TheMethodAsWrittenMakesTheCountsTheReadmeGives)
{
    struct Case {
        Params p;
        Search search;
        int iterations;
        std::uint64_t evaluations;
    };
    // Evaluations are totals over a whole run. Neither search is cheaper everywhere: from (0.3, 2)
    // golden takes more iterations and evaluations than dichotomy, from (7, 1) fewer of both.
    const Case cases[] = {
        {Params{}, Search::golden, 47, 10931},
        {Params{}, Search::dichotomy, 65, 12144},
        {Params{1e-6, 0.001, 1000, {0.5, 0.5}}, Search::golden, 7, 3674},
        {Params{1e-6, 0.001, 1000, {0.5, 0.5}}, Search::dichotomy, 7, 3714},
        {Params{1e-9, 0.001, 1000, {0.3, 2}}, Search::golden, 137, 21949},
        {Params{1e-9, 0.001, 1000, {0.3, 2}}, Search::dichotomy, 109, 21666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SearchName(c.search)) + " from " + std::to_string(c.p.u0[0]) + "," +
                     std::to_string(c.p.u0[1]));
        const std::vector<PlainRow> plain = PlainTrace(c.p, c.search);
        std::uint64_t evaluations = 0;
        for (const PlainRow& r : plain)
            evaluations += r.evaluations;
        EXPECT_EQ(plain.back().iteration, c.iterations);
        EXPECT_EQ(evaluations, c.evaluations);
        // And the program's run counts the same.
        RunContext r = RunWith(c.p.e, c.p.h, c.p.Uoo, c.p.u0[0], c.p.u0[1]);
        r.search = c.search;
        double end[2];
        Descend<MethodLine>(r, r.p.u0, end);
        EXPECT_EQ(r.N, c.iterations);
        // work.method counts the evaluations the method as written calls for; work.made is a
        // separate count and may differ when a line takes shortcuts.
        EXPECT_EQ(r.work.method, c.evaluations);
    }
}

// Two descents on two threads at once give the bits of the same two run one
// after another: a run shares nothing with another.
TEST(Runs, TwoThreadsGiveTheBitsOfOneAfterTheOther)
{
    struct Outcome {
        double end[2] = {0, 0};
        int N = 0;
        std::uint64_t made = 0;
        bool operator==(const Outcome&) const = default;
    };
    // The context is taken by value, so each run changes its own copy and the shared originals
    // stay constant.
    auto descend = [](RunContext r) {
        EnableFaultReport();  // traps are per thread
        Outcome o;
        Descend<MethodLine>(r, r.p.u0, o.end);
        // The reference runs use the main thread, which would otherwise carry the traps into
        // whatever it does next.
        DisableFaultTraps();
        o.N = r.N;
        o.made = r.work.made;
        return o;
    };
    const RunContext first = RunWith(0.000001, 0.00001, 1000, 0.000001, 0);
    const RunContext second = RunWith(1e-9, 0.001, 1000, -3, 2);
    Outcome one_first = descend(first), one_second = descend(second);
    Outcome two_first, two_second;
    // Each thread writes only its own outcome, and neither is read before both joins.
    std::thread a([&] { two_first = descend(first); });
    std::thread b([&] { two_second = descend(second); });
    a.join();
    b.join();
    EXPECT_EQ(two_first, one_first);
    EXPECT_EQ(two_second, one_second);
    // Guards against a hollow pass: runs that ended after one iteration would hardly overlap or
    // show any interference.
    EXPECT_GT(one_first.N, 1);
    EXPECT_GT(one_second.N, 1);
}

}  // namespace
