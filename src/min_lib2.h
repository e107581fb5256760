// The descent method and the console dialogue: distance and area tests, the
// line function, the step choice, the descent iteration, and the dialogue
// that reads, echoes and reports.
#pragma once
#include <cstdint>

double ro2(const double* u, const double* v);
int OutSpace(const double* u);
double J(double alf, const double* u);
double Alpha(double* u);
double Gradient(const double* u0, double* um);
void InputPar();
void PrintInp();
void PrintRes(const double* um);

namespace plain {
double Alpha(double* u);
}
namespace fast {
double Alpha(double* u);
}

// What one iteration of the descent did, for a recorder that watches it.
struct Iteration {
    int N;                    // counter after this iteration was counted
    const double* u;          // point the iteration started from
    const double* ug;         // gradient there
    double alp;               // step length chosen
    double a, b;              // bracket of the scan
    const double* u1;         // point it moved to
    std::uint64_t evaluations;  // line evaluations made in this iteration
};

// Watches every iteration of the descent when set; the descent does no work
// for it otherwise.
struct DescentRecorder {
    void (*record)(void* ctx, const Iteration& it) = nullptr;
    void* ctx = nullptr;
};
extern DescentRecorder recorder;

// The descent of Gradient with a step choice of the caller's, so that both
// forms of the searches can run it.
double Descend(const double* u0, double* um, double (*alpha)(double*));

// What the method can use: a threshold or a step of scan must be a finite
// number above 0, the area and the coordinates of u0 finite numbers.
bool UsableThreshold(double value);
bool UsableFinite(double value);

// Checks the parameters the dialogue read against what the method can use;
// writes one line on standard error for each one refused and returns how
// many were refused.
int RefusePar();
