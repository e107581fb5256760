// The problem the program solves: the objective Jn and its gradient Jg,
// each written once. The objective is a template, so that one definition
// serves a single point (T = double) and the lanes of a vector of points
// alike; every evaluation of the line function, the certificates' chain and
// the explorer's evaluate exactly these operations.
#pragma once

// Jn at (x0, x1) with every value it computes on the way.
template <class T>
struct JnTerms {
    T P;       // x0*x0
    T T1, T2;  // the terms x1 - P and 1 - P
    T A, B;    // their squares, each the term times itself
    T J;       // Jn, A + B
};

// (x1 - x0^2)^2 + (1 - x0^2)^2: the square of x0 formed once, each square
// of a term formed as a product of the term with itself, the first square
// plus the second.
template <class T>
[[gnu::always_inline]] inline JnTerms<T> JnTermsAt(T x0, T x1)
{
    JnTerms<T> t;
    t.P = x0 * x0;
    t.T1 = x1 - t.P;
    t.T2 = 1.0 - t.P;
    t.A = t.T1 * t.T1;
    t.B = t.T2 * t.T2;
    t.J = t.A + t.B;
    return t;
}

// The objective at (x0, x1).
template <class T>
[[gnu::always_inline]] inline T JnAt(T x0, T x1)
{
    return JnTermsAt(x0, x1).J;
}

// A coordinate of the trial point u - g*p at the step length p along the
// anti-gradient: the product first, then the difference.
template <class U, class T>
[[gnu::always_inline]] inline T TrialCoordinate(U u, U g, T p)
{
    return u - g * p;
}

// The gradient at x: the derivatives of the two squares of Jn by x[0], in
// the order of the terms, and of the first square by x[1].
inline void JgAt(const double* x, double* g)
{
    g[0] = -4 * x[0] * (x[1] - x[0] * x[0]) - 4 * x[0] * (1 - x[0] * x[0]);
    g[1] = (x[1] - x[0] * x[0]) * 2;
}
