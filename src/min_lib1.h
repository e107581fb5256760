// The one-dimensional searches bound to the parameter block: the bracketing
// scan FindSegm, the golden-section search Min2 and the dichotomy search Min1.
#pragma once

// Each of them works along the anti-gradient ray from u. FindSegm sets a and
// b; Min2 and Min1 narrow [a, b] down to e, leave the step in uz and return J
// there. They take their work from the run's account and record there why
// they stopped early, if they had to.
void FindSegm(double* u);
double Min2(double* u);
double Min1(double* u);

// The method as written, with the line function J evaluated in full at every
// step length.
namespace plain {
void FindSegm(double* u);
double Min2(double* u);
double Min1(double* u);
}  // namespace plain

// The same results to the bit, with the gradient taken once per search and
// the scan points known ahead.
namespace fast {
void FindSegm(double* u);
double Min2(double* u);
double Min1(double* u);
}  // namespace fast

// True in the build that keeps the plain method in the program.
#ifdef DESCENT_PLAIN
inline constexpr bool kPlainMethod = true;
#else
inline constexpr bool kPlainMethod = false;
#endif
