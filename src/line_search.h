// The one-dimensional methods, each written once over a line function J(alf)
// that it is given: the bracketing scan, the golden-section search and the
// dichotomy search. The work they do is taken from a Work account, so a run
// can bound it, and a step that cannot make progress ends the search.
#pragma once
#include <cmath>

#include "run_limits.h"

namespace line {

// The bracket [a, b] of step lengths that a scan leaves.
struct Bracket {
    double a;
    double b;
};

// Bracketing scan from step length 0 with step h: it goes on while J does
// not rise and the right end is below Uoo - h. The left end repeats the
// additions of the right end two scan points behind it. False when the run
// must stop (stall or budget, recorded in w).
template <class Line>
bool Scan(Line&& J, double h, double Uoo, Bracket& s, Work& w)
{
    s.a = 0;
    s.b = h;
    if (!w.Spend(2))
        return false;
    w.scan += 2;
    double u1 = J(s.a);  // J one scan point behind b
    double u2 = J(s.b);  // J at b
    if (u1 < u2)         // J rises at once: [0, h]
        return true;
    s.a = s.a - h;
    while (u1 >= u2 && Uoo - h > s.b) {
        double next = h + s.b;
        if (next == s.b) {  // h is below the rounding of b: the scan cannot reach its limit
            w.stop = Stop::scan_stalled;
            w.stalled_at = s.b;
            return false;
        }
        if (!w.Spend(1))
            return false;
        w.scan += 1;
        s.a = h + s.a;
        s.b = next;
        u1 = u2;
        u2 = J(s.b);
    }
    return true;
}

// Golden-section search on [a, b] down to a segment shorter than e. Leaves
// the kept point (the lowest value met, the smaller step on ties) in uz and
// returns J there. A pass that leaves the segment no shorter than before
// cannot make progress at double precision and ends the search.
template <class Line>
double GoldenSection(Line&& J, double a, double b, double e, double& uz, Work& w)
{
    double s1 = (3 - std::sqrt(5.0)) / 2;  // golden fractions, s1 + s2 = 1
    double s2 = (std::sqrt(5.0) - 1) / 2;
    double a1 = a;  // ends of the shrinking segment
    double b1 = b;
    double u1 = (b1 - a1) * s1 + a1;  // kept point, lowest value so far
    double u2 = (b1 - a1) * s2 + a1;  // newest test point
    uz = u1;
    if (!w.Spend(2))
        return 0;
    double Ju1 = J(u1);
    double Ju2 = J(u2);
    if (Ju1 > Ju2) {  // first cut: the part left of u1 goes
        a1 = u1;
        u1 = u2;
        Ju1 = Ju2;
    } else {  // the part right of u2 goes
        b1 = u2;
    }
    while (std::sqrt((b1 - a1) * (b1 - a1)) >= e) {
        double before = b1 - a1;
        u2 = a1 + b1 - u1;  // mirror of the kept point
        if (!w.Spend(1)) {
            uz = u1;
            return Ju1;
        }
        Ju2 = J(u2);
        if (u2 < u1) {  // new point left of the kept one
            if (Ju2 > Ju1) {
                a1 = u2;
            } else {
                b1 = u1;
                u1 = u2;
                Ju1 = Ju2;
            }
        } else {  // new point right of the kept one, or on it
            if (Ju1 > Ju2) {
                a1 = u1;
                u1 = u2;
                Ju1 = Ju2;
            } else {
                b1 = u2;
            }
        }
        if (!(b1 - a1 < before))  // no progress: rounding holds the segment
            break;
    }
    uz = u1;
    return Ju1;
}

// Dichotomy search on [a, b]: two test points e/100 apart round the middle,
// the part beyond the worse one goes. Leaves the middle of the last pair in
// uz (the middle of [a, b] when no pass runs) and returns J there. A pass
// that leaves the segment no shorter than before ends the search.
template <class Line>
double Dichotomy(Line&& J, double a, double b, double e, double& uz, Work& w)
{
    double d = e / 100;  // distance between the two test points
    double a1 = a;       // ends of the shrinking segment
    double b1 = b;
    double u1 = 0;  // test points of the latest pass
    double u2 = 0;
    bool passed = false;
    while (std::sqrt((b1 - a1) * (b1 - a1)) >= e) {
        double before = b1 - a1;
        u1 = (a1 + b1 - d) / 2;
        u2 = (a1 + b1 + d) / 2;
        passed = true;
        if (!w.Spend(2)) {
            uz = (u1 + u2) / 2;
            return 0;
        }
        double Ju1 = J(u1);
        double Ju2 = J(u2);
        if (Ju1 > Ju2)
            a1 = u1;
        else
            b1 = u2;
        if (!(b1 - a1 < before))
            break;
    }
    uz = passed ? (u1 + u2) / 2 : (a + b) / 2;
    if (!w.Spend(1))
        return 0;
    return J(uz);
}

}  // namespace line
