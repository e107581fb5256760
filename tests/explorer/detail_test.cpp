// The explorer's detail of an iteration against the method as written
// (tests/unguarded.h): for every iteration of a few runs, the start it
// gives, the bracket and the step are unguarded's; its scan points and its
// cuts are those of the plain scan and search recorded as they go, the
// first points and the ring of the last ones past 4096 included; and a row
// of the map has the iterations of unguarded's descents from its cells.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../block.h"
#include "../unguarded.h"
#include "explorer_api.h"
#include "main_module.h"

namespace {

// The scan points of FindSegm as unguarded.h makes them, recorded: the same
// loop over the block's h and Uoo, keeping each step length and J there.
std::vector<double> ScanPoints(double* u)
{
    std::vector<double> points;
    double left = 0, right = h;
    double u1 = J(left, u), u2 = J(right, u);
    points.insert(points.end(), {left, u1, right, u2});
    if (u1 < u2)
        return points;
    left = left - h;
    while (u1 >= u2 && Uoo - h > right) {
        left = h + left;
        right = h + right;
        u1 = u2;
        u2 = J(right, u);
        points.insert(points.end(), {right, u2});
    }
    return points;
}

// The cuts of Min2 as unguarded.h makes them, recorded: after each pass the
// segment [a1, b1] it leaves and the point it keeps.
struct Cut {
    double a1, b1, kept;
};
std::vector<Cut> GoldenCuts(double* u)
{
    std::vector<Cut> cuts;
    double s1 = (3 - std::sqrt(5.0)) / 2;
    double s2 = (std::sqrt(5.0) - 1) / 2;
    double a1 = a, b1 = b;
    double u1 = (b1 - a1) * s1 + a1;
    double u2 = (b1 - a1) * s2 + a1;
    double Ju1 = J(u1, u), Ju2 = J(u2, u);
    if (Ju1 > Ju2) {
        a1 = u1;
        u1 = u2;
        Ju1 = Ju2;
    } else {
        b1 = u2;
    }
    cuts.push_back({a1, b1, u1});
    while (std::sqrt((b1 - a1) * (b1 - a1)) >= e) {
        u2 = a1 + b1 - u1;
        Ju2 = J(u2, u);
        if (u2 < u1) {
            if (Ju2 > Ju1) {
                a1 = u2;
            } else {
                b1 = u1;
                u1 = u2;
                Ju1 = Ju2;
            }
        } else if (Ju1 > Ju2) {
            a1 = u1;
            u1 = u2;
            Ju1 = Ju2;
        } else {
            b1 = u2;
        }
        cuts.push_back({a1, b1, u1});
    }
    return cuts;
}

// The cuts of Min1 as unguarded.h makes them, recorded, with the middle of each pair.
std::vector<Cut> DichotomyCuts(double* u)
{
    std::vector<Cut> cuts;
    double d = e / 100;
    double a1 = a, b1 = b;
    while (std::sqrt((b1 - a1) * (b1 - a1)) >= e) {
        double u1 = (a1 + b1 - d) / 2;
        double u2 = (a1 + b1 + d) / 2;
        if (J(u1, u) > J(u2, u))
            a1 = u1;
        else
            b1 = u2;
        cuts.push_back({a1, b1, (u1 + u2) / 2});
    }
    return cuts;
}

struct Case {
    const char* name;
    double e, h, Uoo, x, y;
    int search;
};

// Runs whose scans are short, long (past the ring of 4096 points) and whose
// searches are the golden section or the dichotomy.
const Case kRuns[] = {
    {"default", 1e-6, 0.001, 1000, 7, 1, 0},
    {"default, dichotomy", 1e-6, 0.001, 1000, 7, 1, 1},
    {"long scans", 1e-6, 1e-7, 1000, 7, 1, 0},
    {"from the valley", 1e-7, 0.002, 80, -2.5, 3, 1},
};

TEST(ExplorerDetail, EveryIterationIsTheMethodAsWritten)
{
    for (const Case& r : kRuns) {
        SCOPED_TRACE(r.name);
        const int rows = explorer_run(r.e, r.h, r.Uoo, r.x, r.y, r.search);
        const int n = explorer_iterations();
        ASSERT_EQ(rows, n + 1);
        ResetBlock();
        e = r.e;
        h = r.h;
        Uoo = r.Uoo;
        double u[2] = {r.x, r.y};
        bool ring_seen = false;
        for (int k = 1; k <= n; ++k) {
            SCOPED_TRACE("iteration " + std::to_string(k));
            const int kept = explorer_iteration(k);
            const double* row = explorer_iteration_row();
            ASSERT_GT(kept, 0);
            EXPECT_EQ(row[kTraceColumns], u[0]);
            EXPECT_EQ(row[kTraceColumns + 1], u[1]);

            // The scan: its points and its bracket.
            const std::vector<double> points = ScanPoints(u);
            const double* scan = explorer_scan();
            const size_t total = points.size() / 2;
            EXPECT_EQ(explorer_scan_total(), static_cast<double>(total));
            unguarded::FindSegm(u);
            EXPECT_EQ(row[7], a);
            EXPECT_EQ(row[8], b);
            if (total <= static_cast<size_t>(kScanKept) + 64) {
                ASSERT_EQ(static_cast<size_t>(kept), total);
                EXPECT_EQ(explorer_scan_first(), 0);
                for (size_t i = 0; i < points.size(); ++i)
                    ASSERT_EQ(scan[i], points[i]) << "scan number " << i;
            } else {
                // The first 64 points, then the ring of the last kScanKept.
                ring_seen = true;
                ASSERT_EQ(kept, 64 + kScanKept);
                EXPECT_EQ(explorer_scan_first(), 64);
                for (size_t i = 0; i < 128; ++i)
                    ASSERT_EQ(scan[i], points[i]) << "scan number " << i;
                const size_t last = points.size() - 2 * kScanKept;
                for (size_t i = 0; i < 2 * static_cast<size_t>(kScanKept); ++i)
                    ASSERT_EQ(scan[128 + i], points[last + i]) << "scan number " << i << " of the ring";
            }

            // The search: every cut, the step, and the evaluations of the iteration.
            const std::vector<Cut> cuts = r.search == 1 ? DichotomyCuts(u) : GoldenCuts(u);
            ASSERT_EQ(explorer_cuts(), static_cast<int>(cuts.size()));
            const double* cut = explorer_cut_data();
            for (size_t i = 0; i < cuts.size(); ++i) {
                const double* c = cut + i * kCutColumns;
                EXPECT_EQ(c[5], cuts[i].a1) << "cut " << i;
                EXPECT_EQ(c[6], cuts[i].b1) << "cut " << i;
                EXPECT_EQ(c[7], cuts[i].kept) << "cut " << i;
            }
            if (r.search == 1)
                unguarded::Min1(u);
            else
                unguarded::Min2(u);
            EXPECT_EQ(explorer_step(), uz);
            EXPECT_EQ(row[6], uz);
            // The scan's points, then two test points and one a pass (golden
            // section) or two a pass and the last middle (dichotomy).
            const size_t search = r.search == 1 ? 2 * cuts.size() + 1 : cuts.size() + 1;
            EXPECT_EQ(explorer_iteration_evaluations(), static_cast<double>(total + search));
            EXPECT_EQ(row[9], static_cast<double>(total + search));

            // The move, as the method makes it.
            double ug[2];
            Jg(u, ug);
            for (int i = 0; i < 2; ++i)
                u[i] = u[i] - ug[i] * uz;
            EXPECT_EQ(row[1], u[0]);
            EXPECT_EQ(row[2], u[1]);
        }
        if (r.h < 1e-6) {
            EXPECT_TRUE(ring_seen);
        }
    }
}

TEST(ExplorerDetail, NoIterationOutsideTheRun)
{
    explorer_run(1e-6, 0.001, 1000, 7, 1, 0);
    for (int k : {0, -1, explorer_iterations() + 1})
        EXPECT_EQ(explorer_iteration(k), 0) << k;
}

// A row of the map: 16 cells over [-2, 2] by [-1.5, 2.5], whose centres are
// -2 + 0.125 (2 col + 1) and 2.5 - 0.125 (2 row + 1) exactly; each cell's N is
// unguarded's descent from there, and the row's largest N their largest.
TEST(ExplorerDetail, AMapRowHasTheIterationsOfTheMethod)
{
    for (int search : {0, 1}) {
        SCOPED_TRACE(search);
        for (int row : {0, 5, 11, 15}) {
            std::uint8_t where[16];
            std::int32_t n[16];
            const int largest = explorer_map_row(1e-6, 0.001, 1000, search, -2, 2, -1.5, 2.5, 16, 16, row, where, n);
            int expected_largest = 0;
            for (int col = 0; col < 16; ++col) {
                const double start[2] = {-2 + 0.125 * (2 * col + 1), 2.5 - 0.125 * (2 * row + 1)};
                double out[2];
                explorer_cell_start(-2, 2, -1.5, 2.5, 16, 16, row, col, out);
                EXPECT_EQ(out[0], start[0]);
                EXPECT_EQ(out[1], start[1]);
                ResetBlock();
                double end[2];
                unguarded::Gradient(start, end, search == 1 ? Search::dichotomy : Search::golden);
                EXPECT_EQ(n[col], N) << "row " << row << " col " << col;
                expected_largest = std::max(expected_largest, N);
            }
            EXPECT_EQ(largest, expected_largest) << "row " << row;
        }
    }
}

}  // namespace
