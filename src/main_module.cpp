// The parameter block with its defaults, the problem being minimised, and
// the binding of the block to the program's run.
#include "main_module.h"

#include "run.h"

namespace {
constexpr Params kDefaults;
RunContext program_run;
}  // namespace

double e = kDefaults.e;
double h = kDefaults.h;
double Uoo = kDefaults.Uoo;
double u0[2] = {kDefaults.u0[0], kDefaults.u0[1]};
int N = 0;
double uz = 0;
double um[2] = {0, 0};
double Null[2] = {0, 0};
double a = 0;
// Not a constant: b takes the value Uoo holds at start-up, before main runs.
double b = Uoo;

double Jn(const double* x) { return JnAt(x[0], x[1]); }

void Jg(const double* x, double* g) { JgAt(x, g); }

RunContext& ProgramRun() { return program_run; }

RunContext& BoundRun()
{
    RunContext& r = program_run;
    r.p.e = e;
    r.p.h = h;
    r.p.Uoo = Uoo;
    r.p.u0[0] = u0[0];
    r.p.u0[1] = u0[1];
    r.a = a;
    r.b = b;
    r.uz = uz;
    r.N = N;
    return r;
}

void HandBack(const RunContext& r)
{
    a = r.a;
    b = r.b;
    uz = r.uz;
    N = r.N;
}
