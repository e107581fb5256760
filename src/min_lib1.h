// The one-dimensional searches: the bracketing scan FindSegm, the
// golden-section search Min2 and the dichotomy search Min1.
#pragma once
#include "ray.h"
#include "run.h"

// Each works on a run along a line function J: FindSegm sets the run's a
// and b; Min2 and Min1 narrow [a, b] down to e, leave the step in uz and
// return J there. They take their work from the run's account and record
// there why they stopped early, if they had to. Built for both lines,
// PlainLine and Ray.
template <class Line>
void FindSegm(RunContext& r, const Line& J);
template <class Line>
double Min2(RunContext& r, const Line& J);
template <class Line>
double Min1(RunContext& r, const Line& J);

// The least segment length d >= 0 that a search's test sqrt(d*d) >= e lets
// go on: the test holds exactly where |d| >= LeastGoingLength(e), and for no
// d where that is not a number (e is not a number).
double LeastGoingLength(double e);

// The same along the anti-gradient ray from u, bound to the parameter block
// and to the program's run.
void FindSegm(double* u);
double Min2(double* u);
double Min1(double* u);
