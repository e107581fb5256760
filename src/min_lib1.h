// The one-dimensional searches: the bracketing scan FindSegm, the
// golden-section search Min2 and the dichotomy search Min1.
#pragma once
#include "line_search.h"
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

// The searches as a watcher sees them, for a page that shows the method at
// work. FindSegmAlong: the bracketing scan along any line function J(alf);
// along one that offers no skip-ahead (a plain function object) the scan
// makes every shift of the plain method, one evaluation each, so that J sees
// every scan point in its order. SearchWatched: the run's search (the golden
// section, or the dichotomy) on [a, b] along J, each cut handed to watch (a
// line::Cut), the step left in the run's uz and J there returned.
template <class F>
void FindSegmAlong(RunContext& r, const F& J)
{
    line::Counted<F> counted(J, r.work, &r.work.scan);
    line::Bracket s{r.a, r.b};
    line::Scan(counted, r.p.h, r.p.Uoo, s);
    r.a = s.a;
    r.b = s.b;
}

template <class Line, class Watch>
double SearchWatched(RunContext& r, const Line& J, Watch watch)
{
    line::Counted<Line> counted(J, r.work);
    if (r.search == Search::dichotomy)
        return line::Dichotomy(counted, r.a, r.b, r.p.e, r.uz, watch);
    return line::GoldenSection(counted, r.a, r.b, r.p.e, r.uz, watch);
}

// The least segment length d >= 0 that a search's test sqrt(d*d) >= e lets
// go on: the test holds exactly where |d| >= LeastGoingLength(e), and for no
// d where that is not a number (e is not a number).
double LeastGoingLength(double e);

// The same along the anti-gradient ray from u, bound to the parameter block
// and to the program's run.
void FindSegm(double* u);
double Min2(double* u);
double Min1(double* u);
