// The method as written, iteration by iteration: the descent of
// tests/unguarded.h on the parameter block, each iteration's point, value,
// gradient, step, bracket and evaluations of the line function written down.
// The reference for the traces the tools write.
#pragma once
#include <cstdint>
#include <vector>

#include "params.h"
#include "unguarded.h"

struct PlainRow {
    int iteration;
    double x, y, jn;            // the point reached and Jn there
    double gx, gy;              // the gradient at the point the step started from
    double alp, a, b;           // the step length and the bracket of the scan
    std::uint64_t evaluations;  // of the line function in the iteration
};

// The start (iteration 0, with no step) and every iteration, with the
// parameters and the search of p; leaves e, h, Uoo, N, a, b and uz of the
// block as the descent leaves them.
inline std::vector<PlainRow> PlainTrace(const Params& p, Search search = Search::golden)
{
    e = p.e;
    h = p.h;
    Uoo = p.Uoo;
    N = 0;
    double u1[2] = {p.u0[0], p.u0[1]}, u[2], ug[2];
    std::vector<PlainRow> rows = {{0, u1[0], u1[1], Jn(u1), NAN, NAN, NAN, NAN, NAN, 0}};
    do {
        const std::uint64_t before = unguarded::evaluations;
        ++N;
        u[0] = u1[0];
        u[1] = u1[1];
        Jg(u, ug);
        unguarded::FindSegm(u);
        if (search == Search::dichotomy)
            unguarded::Min1(u);
        else
            unguarded::Min2(u);
        const double alp = uz;
        for (int i = 0; i < 2; ++i)
            u1[i] = u[i] - ug[i] * alp;
        rows.push_back({N, u1[0], u1[1], Jn(u1), ug[0], ug[1], alp, a, b, unguarded::evaluations - before});
    } while (ro2(u, u1) >= e && OutSpace(u1) == 1);
    return rows;
}
