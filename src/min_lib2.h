// The descent method and the console dialogue: distance and area tests, the
// line function, the step choice, the descent iteration, and the dialogue
// that reads, echoes and reports.
#pragma once
#include <string>

#include "run.h"

double ro2(const double* u, const double* v);
int OutSpace(const double* u);
double J(double alf, const double* u);
double Alpha(double* u);
double Gradient(const double* u0, double* um);
void InputPar();
void PrintInp();
void PrintRes(const double* um);

// The result line without its new lines, "J(x,y)=value.    N iteration.",
// each number as "%lf" prints it: what PrintRes prints, for a point um, the
// objective's value there and the count of iterations.
std::string ResultText(const double* um, double value, int iterations);

// The step choice of a run along the line J from its current point: the
// bracketing scan, then the run's search (the golden section unless it says
// dichotomy); returns the step, which it also leaves in the run's uz. Built
// for both lines, PlainLine and Ray.
template <class Line>
double Alpha(RunContext& r, const Line& J);

// The descent of a run from u0 along lines of type Line: counts on from the
// run's N, records each iteration when the run has a recorder, says in the
// run how it ended, and leaves the point reached in um (on a stop, the last
// point it reached).
template <class Line>
void Descend(RunContext& r, const double* u0, double* um);
// The same along the lines the program runs (MethodLine, or TypedMethodLine
// where the run has a typed objective).
void Descend(RunContext& r, const double* u0, double* um);

// The objective of the run at x: its typed function, or Jn.
double ObjectiveAt(const RunContext& r, const double* x);

// Checks the parameters the dialogue read against what the method can use;
// writes one line on standard error for each one refused and returns how
// many were refused.
int RefusePar();
