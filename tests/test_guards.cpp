// The bounds that make every run end, and the messages of the runs they stop.
#include <cmath>
#include <limits>

#include "block.h"
#include "line_search.h"
#include "unguarded.h"

namespace {

class Guards : public BlockTest {};

TEST_F(Guards, SearchesEndOnThresholdsBelowDoublePrecision)
{
    struct Case {
        const char* name;
        double u0, u1, a, b;
    };
    const Case cases[] = {
        {"minimum inside", 0, 1, 0, 1},
        {"level line", 0, 0, 0, 1},
        {"falling", 0, 1, 0, 0.25},
        {"default start", 7, 1, 0.002, 0.004},
        {"large steps", 0.5, 0.5, 1e6, 1e6 + 1},
    };
    using Search = double (*)(RunContext&, const Ray&);
    using PlainSearch = double (*)(RunContext&, const PlainLine&);
    for (double threshold : {1e-300, 5e-324, 0.0}) {
        for (const auto& c : cases) {
            double u[2] = {c.u0, c.u1};
            auto check = [&](RunContext& r, double value, const char* which) {
                EXPECT_EQ(r.work.stop, Stop::none) << c.name << " " << which;
                EXPECT_LT(r.work.made, 10000u) << c.name << " " << which << " e=" << threshold;
                EXPECT_GE(r.uz, c.a) << c.name << " " << which;
                EXPECT_LE(r.uz, c.b) << c.name << " " << which;
                EXPECT_EQ(value, J(r.uz, u)) << c.name << " " << which;
            };
            for (Search search : {Search(Min2<Ray>), Search(Min1<Ray>)}) {
                RunContext r = RunWith(threshold, 0.001, 1000);
                r.a = c.a;
                r.b = c.b;
                check(r, search(r, LineFrom<Ray>(u)), "ray");
            }
            for (PlainSearch search : {PlainSearch(Min2<PlainLine>), PlainSearch(Min1<PlainLine>)}) {
                RunContext r = RunWith(threshold, 0.001, 1000);
                r.a = c.a;
                r.b = c.b;
                check(r, search(r, LineFrom<PlainLine>(u)), "plain");
            }
        }
    }
}

TEST_F(Guards, OrdinaryThresholdsKeepTheUnguardedResult)
{
    const double starts[][2] = {{7, 1}, {0.5, 0.5}, {-3, 2}, {0.1, -4}, {2, 3}};
    for (Search search : {Search::golden, Search::dichotomy}) {
        for (double threshold : {0.000001, 1e-9, 1e-12}) {
            for (const auto& start : starts) {
                ResetBlock();
                e = threshold;
                double expected[2];
                unguarded::Gradient(start, expected, search);
                int iterations = N;
                for (bool plain : {false, true}) {
                    RunContext r = RunWith(threshold, 0.001, 1000);
                    r.search = search;
                    double end[2];
                    if (plain)
                        Descend<PlainLine>(r, start, end);
                    else
                        Descend<Ray>(r, start, end);
                    EXPECT_EQ(r.work.stop, Stop::none);
                    EXPECT_EQ(r.N, iterations) << start[0] << "," << start[1] << " e=" << threshold;
                    EXPECT_EQ(end[0], expected[0]) << start[0] << "," << start[1] << " e=" << threshold;
                    EXPECT_EQ(end[1], expected[1]) << start[0] << "," << start[1] << " e=" << threshold;
                }
            }
        }
    }
}

TEST_F(Guards, ScanThatCannotAdvanceStops)
{
    // On a level line with h far below the rounding of step lengths near
    // Uoo the ray's scan reaches the point where adding h changes nothing.
    const double u[2] = {0, 0};
    RunContext ray = RunWith(0.000001, 1e-20, 1);
    FindSegm(ray, LineFrom<Ray>(u));
    EXPECT_EQ(ray.work.stop, Stop::scan_stalled);
    EXPECT_EQ(ray.work.stalled_at + 1e-20, ray.work.stalled_at);
    EXPECT_LT(ray.work.stalled_at, 1 - 1e-20);
    // The plain scan would need 2^52 steps to get there: the budget stops it.
    RunContext plain = RunWith(0.000001, 1e-20, 1);
    plain.work.limit = 1000000;
    FindSegm(plain, LineFrom<PlainLine>(u));
    EXPECT_EQ(plain.work.stop, Stop::budget);
    EXPECT_EQ(plain.work.made, 1000000u);
}

TEST_F(Guards, BudgetBoundsTheWholeRun)
{
    // The first scan of this run walks 10^8 points: the plain line evaluates
    // them all, the ray passes over most of them.
    for (bool plain : {false, true}) {
        RunContext r = RunWith(0.000001, 0.00001, 1000, 0.000001, 0);
        r.work.limit = plain ? 250000 : 300;
        double end[2];
        if (plain)
            Descend<PlainLine>(r, r.p.u0, end);
        else
            Descend<Ray>(r, r.p.u0, end);
        EXPECT_EQ(r.work.stop, Stop::budget);
        EXPECT_EQ(r.end, Ending::stopped);
        EXPECT_LE(r.work.charged, r.work.limit);
        EXPECT_LE(r.work.made, line::kMadeFactor * r.work.limit);
        EXPECT_EQ(r.N, 1);
    }
}

// The budget counts for each search the smaller of the evaluations made and
// those of the plain method. From this start, far outside a tiny area, the
// first scan runs to its limit (the move is then far below e), and no
// certificate holds for coordinates so large: the ray evaluates its points
// in blocks and makes more evaluations than the plain method (429,989
// against 429,393). A budget of exactly the plain method's count lets both
// end; one less stops both, and so does a budget that ends inside the scan,
// where both spend it to the last.
TEST_F(Guards, TheBudgetNeverStopsWhatThePlainMethodFinishes)
{
    const Params p{0.000001, 1e-90, 4.2939e-85, {-4.45730002127188e+28, -2033523844641.9268}};
    for (std::uint64_t limit : {std::uint64_t{429393}, std::uint64_t{429392}, std::uint64_t{429000}}) {
        RunContext plain, ray;
        plain.p = ray.p = p;
        plain.work.limit = ray.work.limit = limit;
        double plain_end[2], ray_end[2];
        Descend<PlainLine>(plain, p.u0, plain_end);
        Descend<Ray>(ray, p.u0, ray_end);
        const bool ends = limit == 429393;
        EXPECT_EQ(plain.end, ends ? Ending::converged : Ending::stopped) << limit;
        EXPECT_EQ(ray.end, plain.end) << limit;
        EXPECT_EQ(ray.N, plain.N) << limit;
        EXPECT_EQ(plain.work.made, ends ? 429393u : std::min<std::uint64_t>(limit, 429391u)) << limit;
        EXPECT_GE(ray.work.method, plain.work.made) << limit;
        EXPECT_GT(ray.work.made, ray.work.method) << limit;
        EXPECT_EQ(ray.work.charged, plain.work.made) << limit;
        if (ends) {
            EXPECT_EQ(ray.work.method, plain.work.made);
            EXPECT_EQ(ray_end[0], plain_end[0]);
            EXPECT_EQ(ray_end[1], plain_end[1]);
        }
    }
    // Where skipping makes far fewer evaluations than the plain method, the
    // run ends although the plain method's count is beyond the budget: from
    // the falling start with h = 1e-9, 21,391,051,188 against 2^32.
    RunContext fine = RunWith(0.000001, 1e-9, 1000, 0.000001, 0);
    double end[2];
    Descend<Ray>(fine, fine.p.u0, end);
    EXPECT_EQ(fine.end, Ending::converged);
    EXPECT_EQ(fine.work.method, 21391051188u);
    EXPECT_LT(fine.work.made, 10000u);
    EXPECT_EQ(fine.work.charged, fine.work.made);
}

TEST_F(Guards, OscillationAcrossTheSaddleIsStoppedByTheBudget)
{
    // On the axis x = 0 the values near the saddle are level at double
    // precision: the descent hops across it from y to about -y, its moves
    // never shorter than e, and its points never repeat.
    RunContext r = RunWith(1e-8, 0.025, 10, 0, 1);
    r.work.limit = 10000000;
    double end[2];
    Descend<Ray>(r, r.p.u0, end);
    EXPECT_EQ(r.end, Ending::stopped);
    EXPECT_EQ(r.work.stop, Stop::budget);
    EXPECT_EQ(end[0], 0);
    EXPECT_LT(std::fabs(end[1]), 1e-7);
    EXPECT_EQ(StopText(r), "stopped after " + std::to_string(r.work.charged) + " evaluations of the line function in " +
                               std::to_string(r.N) +
                               " iterations: the descent does not get two successive points closer than the "
                               "threshold e=1e-08; use a larger e");
}

TEST_F(Guards, CounterThatWouldOverflowStops)
{
    RunContext r = RunWith(0.000001, 0.001, 1000);
    r.N = std::numeric_limits<int>::max();
    double end[2];
    Descend<MethodLine>(r, r.p.u0, end);
    EXPECT_EQ(r.work.stop, Stop::counter);
    EXPECT_EQ(r.end, Ending::stopped);
    EXPECT_EQ(r.N, std::numeric_limits<int>::max());
}

// The messages name the parameters to change, each number in the shortest
// text that reads back as it (2.5e-155, not 2.4999999999999999e-155). A
// budget spent mostly in scans of at least 4096 evaluations an iteration
// blames the scans; any other, the descent.
TEST_F(Guards, StopMessagesNameTheParameters)
{
    struct Case {
        Stop stop;
        double e, h, Uoo;
        std::uint64_t charged, scan;
        const char* message;
    };
    const Case cases[] = {
        {Stop::scan_stalled, 0.5, 0.25, 7, 0, 0,
         "descent: stopped: the bracketing scan cannot advance: adding the step of scan h=0.25 no longer "
         "changes the step length 3, which is still below Uoo-h=6.75; use a larger h or a smaller Uoo\n"},
        {Stop::scan_stalled, 0.000001, 0.1, 7.3, 0, 0,
         "descent: stopped: the bracketing scan cannot advance: adding the step of scan h=0.1 no longer "
         "changes the step length 3, which is still below Uoo-h=7.2; use a larger h or a smaller Uoo\n"},
        {Stop::scan_stalled, 0.000001, 0.1, 3.3, 0, 0,
         "descent: stopped: the bracketing scan cannot advance: adding the step of scan h=0.1 no longer "
         "changes the step length 3, which is still below Uoo-h=3.1999999999999997; use a larger h or a smaller "
         "Uoo\n"},
        {Stop::budget, 0.5, 0.25, 7, 100000, 90000,
         "descent: stopped after 100000 evaluations of the line function in 3 iterations: the bracketing scans "
         "made 90000 of them, because the step of scan h=0.25 is small against the definitions area Uoo=7 (up to "
         "28 scan steps in one descent step); use a larger h or a smaller Uoo\n"},
        {Stop::budget, 0.000001, 2.5e-155, 1e300, 100000, 90000,
         "descent: stopped after 100000 evaluations of the line function in 3 iterations: the bracketing scans "
         "made 90000 of them, because the step of scan h=2.5e-155 is small against the definitions area "
         "Uoo=1e+300 (more scan steps in one descent step than a double can count); use a larger h or a smaller "
         "Uoo\n"},
        // Exactly half of the work in scans of 4096 evaluations an iteration.
        {Stop::budget, 0.5, 0.25, 7, 24576, 12288,
         "descent: stopped after 24576 evaluations of the line function in 3 iterations: the bracketing scans "
         "made 12288 of them, because the step of scan h=0.25 is small against the definitions area Uoo=7 (up to "
         "28 scan steps in one descent step); use a larger h or a smaller Uoo\n"},
        // One evaluation less in scans, and one more in all.
        {Stop::budget, 0.5, 0.25, 7, 24576, 12287,
         "descent: stopped after 24576 evaluations of the line function in 3 iterations: the descent does not "
         "get two successive points closer than the threshold e=0.5; use a larger e\n"},
        {Stop::budget, 0.5, 0.25, 7, 24577, 12288,
         "descent: stopped after 24577 evaluations of the line function in 3 iterations: the descent does not "
         "get two successive points closer than the threshold e=0.5; use a larger e\n"},
        // Most of the work in scans, but short ones: the descent is to blame.
        {Stop::budget, 0.000001, 0.25, 7, 100, 90,
         "descent: stopped after 100 evaluations of the line function in 3 iterations: the descent does not "
         "get two successive points closer than the threshold e=1e-06; use a larger e\n"},
        {Stop::counter, 0.30000000000000004, 0.25, 7, 0, 0,
         "descent: stopped after 3 iterations: the iteration counter cannot count further; the threshold "
         "e=0.30000000000000004 is too small for this start\n"},
    };
    for (const auto& c : cases) {
        RunContext r = RunWith(c.e, c.h, c.Uoo);
        r.N = 3;
        r.work.stop = c.stop;
        r.work.stalled_at = 3;
        r.work.charged = c.charged;
        r.work.scan = c.scan;
        testing::internal::CaptureStderr();
        ReportStop(r, "descent");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    RunContext cycle = RunWith(2.5e-155, 0.25, 7);
    cycle.cycle = 2;
    EXPECT_EQ(CycleText(cycle),
              "the descent repeats a cycle of 2 points, so no move will be shorter than the threshold e=2.5e-155; it "
              "ends at the point where the repeat was found");
}

// A real run whose scans make most of the work: far out the certificates
// take on no stretch, so the scans evaluate every point, and Uoo/h is 4e454,
// more than a double holds (4e304 with Uoo = 1e150). A budget that the
// third iteration's scan passes stops the plain line and the ray there,
// with the same count and message; the ray has made evaluations ahead of
// the scan besides. Of a budget of 10,000 the scans made 9,996 in three
// iterations, short of 4096 an iteration: the message blames the descent.
TEST_F(Guards, TheBudgetSpentInLongScansBlamesThem)
{
    struct Case {
        double Uoo;
        std::uint64_t limit;
        std::uint64_t made;  // by the ray
        const char* message;
    };
    const Case cases[] = {
        {1e300, 100000, 106219,
         "stopped after 100000 evaluations of the line function in 3 iterations: the bracketing scans made 99996 "
         "of them, because the step of scan h=2.5e-155 is small against the definitions area Uoo=1e+300 (more "
         "scan steps in one descent step than a double can count); use a larger h or a smaller Uoo"},
        {1e150, 100000, 106219,
         "stopped after 100000 evaluations of the line function in 3 iterations: the bracketing scans made 99996 "
         "of them, because the step of scan h=2.5e-155 is small against the definitions area Uoo=1e+150 (up to "
         "4.0000000000000002e+304 scan steps in one descent step); use a larger h or a smaller Uoo"},
        {1e300, 10000, 12397,
         "stopped after 10000 evaluations of the line function in 3 iterations: the descent does not get two "
         "successive points closer than the threshold e=1e-06; use a larger e"},
    };
    for (const Case& c : cases) {
        RunContext plain = RunWith(0.000001, 2.5e-155, c.Uoo, 5e76, 0);
        plain.work.limit = c.limit;
        RunContext ray = plain;
        double end[2];
        Descend<PlainLine>(plain, plain.p.u0, end);
        Descend<Ray>(ray, ray.p.u0, end);
        for (const RunContext* r : {&plain, &ray}) {
            EXPECT_EQ(r->end, Ending::stopped) << c.limit;
            EXPECT_EQ(r->N, 3) << c.limit;
            EXPECT_EQ(r->work.charged, c.limit) << c.limit;
            EXPECT_EQ(StopText(*r), c.message) << c.limit;
        }
        EXPECT_EQ(plain.work.made, c.limit);
        EXPECT_EQ(ray.work.made, c.made) << c.limit;
    }
}

// The evaluations a run makes have a bound of their own, kMadeFactor = 4
// times its budget. A scan of one shift walks a block of eight: it makes 10
// evaluations where the plain method makes 3, and the budget is charged 3.
// So one-shift scans on a budget of 100 make 330 evaluations in 33 scans,
// charged 99, and the 34th is refused its first two points, as the plain
// method's would be: the budget stops them long before the bound. Where the
// account has made nearly four times its budget, a scan walks no block
// that would pass the bound: it shifts one point at a time up to it, and
// the bound stops it there.
TEST_F(Guards, TheEvaluationsMadeStayWithinFourTimesTheBudget)
{
    const Ray J{0x1p200, 0, 0x1p200, 0};  // along (2^200 - 2^200*alf, 0): the scan with h = 1 is [0, 2]
    Work w;
    w.limit = 100;
    int scans = 0;
    for (bool scanned = true; scanned; scans += scanned ? 1 : 0) {
        line::Counted<Ray> counted(J, w);
        line::Bracket s{0, 0};
        scanned = line::Scan(counted, 1, 1e9, s);
        if (scanned) {
            EXPECT_EQ(s.a, 0);
            EXPECT_EQ(s.b, 2);
        }
    }
    EXPECT_EQ(scans, 33);
    EXPECT_EQ(w.made, 330u);
    EXPECT_EQ(w.method, 99u);
    EXPECT_EQ(w.charged, 99u);
    EXPECT_EQ(w.stop, Stop::budget);
    struct Case {
        std::uint64_t made_before;
        bool scanned;
        std::uint64_t made, method;  // in the scan
    };
    const Case cases[] = {
        {292, true, 10, 3},  // room for the walk's most points and a block past them
        {293, true, 3, 3},   // no room: one point at a time
        {397, true, 3, 3},   // the shift reaches the bound
        {398, false, 2, 2},  // its first two points reach it; the shift is refused
        {399, false, 0, 0},  // the first two points are refused
    };
    for (const Case& c : cases) {
        Work account;
        account.limit = 100;
        account.made = c.made_before;
        bool scanned = false;
        {
            line::Counted<Ray> counted(J, account);
            line::Bracket s{0, 0};
            scanned = line::Scan(counted, 1, 1e9, s);
            if (scanned) {
                EXPECT_EQ(s.a, 0) << c.made_before;
                EXPECT_EQ(s.b, 2) << c.made_before;
            }
        }
        EXPECT_EQ(scanned, c.scanned) << c.made_before;
        EXPECT_EQ(account.made - c.made_before, c.made) << c.made_before;
        EXPECT_EQ(account.method, c.method) << c.made_before;
        EXPECT_LE(account.made, 400u) << c.made_before;
        EXPECT_EQ(account.stop, c.scanned ? Stop::none : Stop::budget) << c.made_before;
    }
}

}  // namespace
