// The parameter block with its defaults, and the problem being minimised.
#include "main_module.h"

double e = 0.000001;
double h = 0.001;
double Uoo = 1000;
double u0[2] = {7, 1};
int N = 0;
double uz = 0;
double um[2] = {0, 0};
double Null[2] = {0, 0};
double a = 0;
// Not a constant: b takes the value Uoo holds at start-up, before main runs.
double b = Uoo;

double Jn(const double* x) { return JnAt(x[0], x[1]); }

void Jg(const double* x, double* g)
{
    g[0] = -4 * x[0] * (x[1] - x[0] * x[0]) - 4 * x[0] * (1 - x[0] * x[0]);
    g[1] = (x[1] - x[0] * x[0]) * 2;
}
