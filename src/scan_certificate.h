// Proofs that a stretch of scan points along a ray cannot rise, so that the
// bracketing scan can pass over it without evaluating the line function there
// and still end with the very bracket of the plain scan.
#pragma once
#include "ray.h"

// The line function at step length p along a ray, with every intermediate value
// it computes; J is bitwise the value Ray::operator()(p) returns. It is an
// evaluation of the line function, with its faults.
struct Chain {
    double p;
    double q0, X0;  // g0*p and the trial point's first coordinate
    double q1, X1;  // g1*p and the second coordinate
    double P;       // X0*X0
    double T1, T2;  // X1 - P and 1 - P
    double A, B;    // their squares
    double J;       // A + B
};
Chain ChainAt(const Ray& ray, double p);

// True only when it is proven that at every scan point p_j = lo.p + j*D,
// j = 0..m (hi.p == lo.p + m*D, m >= 1), the computed value J(p_j) is finite
// (so no overflow or invalid operation happens anywhere in its evaluation) and
// J(p_j) >= J(p_{j+1}) for every 0 <= j < m.
//
// The caller guarantees 0 < lo.p < hi.p, both in one binade, D > 0 a multiple
// of that binade's unit of rounding (so every p_j is a double), and lo and hi
// taken by ChainAt on this ray. Nothing is evaluated between lo and hi, and
// the proof itself raises no overflow, invalid operation or division by zero
// (only inexact and underflow), so it may run with those traps enabled. Stretches it cannot prove, rays
// with coordinates, gradient or g*p beyond 2^240 among them, give false.
bool NoRise(const Ray& ray, const Chain& lo, const Chain& hi, double D);

// True when the arithmetic that runs is the one the proofs assume: binary64
// rounding to nearest with gradual underflow, and no a*b + c fused into one
// rounding. NoRise returns false whenever this is false.
bool CertificatesHold();
