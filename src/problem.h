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
// plus the second. Vectors are passed by reference, so that the kernels of
// every instruction set inline it without passing one.
template <class T>
[[gnu::always_inline]] inline void JnTermsOf(const T& x0, const T& x1, JnTerms<T>& t)
{
    t.P = x0 * x0;
    t.T1 = x1 - t.P;
    t.T2 = 1.0 - t.P;
    t.A = t.T1 * t.T1;
    t.B = t.T2 * t.T2;
    t.J = t.A + t.B;
}

// The objective at (x0, x1), into J.
template <class T>
[[gnu::always_inline]] inline void JnOf(const T& x0, const T& x1, T& J)
{
    JnTerms<T> t;
    JnTermsOf(x0, x1, t);
    J = t.J;
}

// The objective at (x0, x1).
inline double JnAt(double x0, double x1)
{
    double J;
    JnOf(x0, x1, J);
    return J;
}

// A coordinate of the trial point u - g*p at the step length p along the
// anti-gradient, into x: the product first, then the difference.
template <class U, class T>
[[gnu::always_inline]] inline void TrialCoordinateOf(const U& u, const U& g, const T& p, T& x)
{
    x = u - g * p;
}

inline double TrialCoordinate(double u, double g, double p)
{
    double x;
    TrialCoordinateOf(u, g, p, x);
    return x;
}

// The gradient at x: the derivatives of the two squares of Jn by x[0], in
// the order of the terms, and of the first square by x[1].
inline void JgAt(const double* x, double* g)
{
    g[0] = -4 * x[0] * (x[1] - x[0] * x[0]) - 4 * x[0] * (1 - x[0] * x[0]);
    g[1] = (x[1] - x[0] * x[0]) * 2;
}
