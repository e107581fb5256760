// The parameter block shared by all modules, and the problem: the objective Jn and its gradient Jg.
#pragma once
#include "problem.h"

struct RunContext;

// Parameters given by the user, with their compiled-in defaults.
extern double e;      // threshold: accuracy of the searches and of the descent
extern double h;      // step of scan of the bracketing scan
extern double Uoo;    // radius of the definitions area round Null
extern double u0[2];  // original point
// Results and the quantities the searches hand on.
extern int N;           // descent iterations made
extern double uz;       // step length found by the last one-dimensional search
extern double um[2];    // point where the descent stopped
extern double Null[2];  // origin, centre of the definitions area
extern double a;        // left end of the segment of step lengths
extern double b;        // right end; starts as a copy of Uoo

double Jn(const double* x);
void Jg(const double* x, double* g);

// The program's one run, as the last call left it.
RunContext& ProgramRun();
// The program's one run, loaded with the parameter block: e, h, Uoo, u0,
// the segment a, b, the step uz and the counter N. The work account, the
// ending and the recorder are the run's own and carry over between calls.
RunContext& BoundRun();
// Hands the segment, the step and the counter of the program's run back to
// the block.
void HandBack(const RunContext& r);
