// Proofs that a stretch of scan points along a ray cannot rise, so that the
// bracketing scan can pass over it without evaluating the line function there
// and still end with the very bracket of the plain scan.
#pragma once
#include "ray.h"

// True only when it is proven that at every scan point p_j = lo.p + j*D,
// j = 0..m (hi.p == lo.p + m*D, m >= 1), the computed value J(p_j) is finite
// (so no overflow or invalid operation happens anywhere in its evaluation) and
// J(p_j) >= J(p_{j+1}) for every 0 <= j < m.
//
// The caller guarantees 0 < lo.p < hi.p, both in one binade, D > 0 a multiple
// of that binade's unit of rounding (so every p_j is a double), and lo and hi
// taken by Ray::ChainAt on this ray. Nothing is evaluated between lo and hi, and
// the proof itself raises no overflow, invalid operation or division by zero
// (only inexact and underflow), so it may run with those traps enabled.
// Stretches it cannot prove, rays with coordinates, gradient or g*p beyond
// 2^240 among them, give false.
bool NoRise(const Ray& ray, const Chain& lo, const Chain& hi, double D);

// True when lo and hi are a stretch as NoRise takes it: 0 < lo < hi in one
// binade, hi reached from lo by a whole number of steps D, and D a multiple
// of the binade's spacing of doubles, so that every point is a double.
bool WellFormedStretch(double lo, double hi, double D);

// True when the arithmetic that runs is the one the proofs assume: binary64
// rounding to nearest with gradual underflow, and no a*b + c fused into one
// rounding. NoRise returns false whenever this is false.
bool CertificatesHold();
