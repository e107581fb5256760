// The one-dimensional searches, bound to a run and to the parameter block.
#include "min_lib1.h"

#include <algorithm>
#include <cmath>

#include "line_search.h"
#include "main_module.h"

template <class Line>
void FindSegm(RunContext& r, const Line& J)
{
    line::Counted<Line> counted(J, r.work, &r.work.scan);
    line::Bracket s{r.a, r.b};
    line::Scan(counted, r.p.h, r.p.Uoo, s);
    r.a = s.a;
    r.b = s.b;
    r.inner = s.inner;
    r.Jinner = s.Jinner;
}

template <class Line>
double Min2(RunContext& r, const Line& J)
{
    line::Counted<Line> counted(J, r.work);
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (line::SkipsAhead<Line>) {
        if (J.CannotFault(std::max(std::fabs(r.a), std::fabs(r.b))))
            return line::GoldenSectionAhead(counted, r.a, r.b, r.p.e, r.uz, r.inner, r.Jinner);
    }
#endif
    return line::GoldenSection(counted, r.a, r.b, r.p.e, r.uz);
}

template <class Line>
double Min1(RunContext& r, const Line& J)
{
    line::Counted<Line> counted(J, r.work);
    return line::Dichotomy(counted, r.a, r.b, r.p.e, r.uz);
}

template void FindSegm(RunContext&, const PlainLine&);
template void FindSegm(RunContext&, const Ray&);
template double Min2(RunContext&, const PlainLine&);
template double Min2(RunContext&, const Ray&);
template double Min1(RunContext&, const PlainLine&);
template double Min1(RunContext&, const Ray&);

void FindSegm(double* u)
{
    RunContext& r = BoundRun();
    FindSegm(r, LineFrom<MethodLine>(u));
    HandBack(r);
}

double Min2(double* u)
{
    RunContext& r = BoundRun();
    double value = Min2(r, LineFrom<MethodLine>(u));
    HandBack(r);
    return value;
}

double Min1(double* u)
{
    RunContext& r = BoundRun();
    double value = Min1(r, LineFrom<MethodLine>(u));
    HandBack(r);
    return value;
}
