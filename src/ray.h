// The line function along one anti-gradient ray, with the gradient taken once
// for the whole search, and the fast bracketing scan that walks it.
#pragma once
#include "line_search.h"
#include "main_module.h"

// J(alf, u) for a fixed u whose gradient g is already known: the trial point
// u - g*alf and Jn there, the very operations of the line function.
struct Ray {
    double u0, u1;  // where the ray starts
    double g0, g1;  // gradient of Jn there

    double operator()(double alf) const { return JnAt(u0 - g0 * alf, u1 - g1 * alf); }
    // With a zero gradient every trial point is u itself: J is constant.
    bool Level() const { return g0 == 0 && g1 == 0; }
};

// Ray from the point u, its gradient computed once.
Ray RayAt(const double* u);

// The bracketing scan of line::Scan along a ray, with the same bracket, the
// same evaluations counted and the same arithmetic faults, but faster: on a
// level ray it jumps over runs of scan points whose values are known, and
// elsewhere it evaluates scan points known ahead several at a time.
bool ScanRay(const Ray& J, double h, double Uoo, line::Bracket& s, Work& w);
