// The one-dimensional searches bound to the parameter block, in the plain
// form and in the fast form along a ray.
#include "min_lib1.h"

#include "line_search.h"
#include "main_module.h"
#include "min_lib2.h"
#include "ray.h"

namespace {

// The bracket a scan leaves is handed on in a and b.
void Keep(const line::Bracket& s)
{
    a = s.a;
    b = s.b;
}

}  // namespace

namespace plain {

void FindSegm(double* u)
{
    line::Bracket s{a, b};
    line::Scan([u](double alf) { return J(alf, u); }, h, Uoo, s, work);
    Keep(s);
}

double Min2(double* u)
{
    return line::GoldenSection([u](double alf) { return J(alf, u); }, a, b, e, uz, work);
}

double Min1(double* u)
{
    return line::Dichotomy([u](double alf) { return J(alf, u); }, a, b, e, uz, work);
}

}  // namespace plain

namespace fast {

void FindSegm(double* u)
{
    line::Bracket s{a, b};
    ScanRay(RayAt(u), h, Uoo, s, work);
    Keep(s);
}

double Min2(double* u) { return line::GoldenSection(RayAt(u), a, b, e, uz, work); }

double Min1(double* u) { return line::Dichotomy(RayAt(u), a, b, e, uz, work); }

}  // namespace fast

void FindSegm(double* u) { kPlainMethod ? plain::FindSegm(u) : fast::FindSegm(u); }
double Min2(double* u) { return kPlainMethod ? plain::Min2(u) : fast::Min2(u); }
double Min1(double* u) { return kPlainMethod ? plain::Min1(u) : fast::Min1(u); }
