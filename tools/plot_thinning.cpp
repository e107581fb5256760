// descent-plot: the thinning of a long path to the points its figure draws.
#include "plot_thinning.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

// Thins a path while it is being descended, so that the trace holds only the rows worth drawing.
// Add passes every row on, lets Extend update the frames and the tolerance, and then keeps, drops
// or holds back the row; Keep also records the line it adds in drawn_. The objective must be set
// in trace.run beforehand, as its known points start the frame here, and both trace and each are
// held by reference and must outlive the keeper.
PathKeeper::PathKeeper(Trace& trace, const std::function<void(const TraceRow&)>& each) : trace_(trace), each_(each)
{
    for (const Landmark& l : KnownPoints(trace.run.objective)) {
        whole_lo_[0] = std::min(whole_lo_[0], l.x);
        whole_hi_[0] = std::max(whole_hi_[0], l.x);
        whole_lo_[1] = std::min(whole_lo_[1], l.y);
        whole_hi_[1] = std::max(whole_hi_[1], l.y);
    }
}

void PathKeeper::Add(const TraceRow& row)
{
    each_(row);
    Extend(row);
    last_ = row;
    if (trace_.rows.size() < static_cast<size_t>(kKeepAll) || row.iteration <= 1) {
        Keep(row);
        return;
    }
    const TraceRow& back = trace_.rows.back();
    if (std::fabs(row.x - back.x) < tolerance_ && std::fabs(row.y - back.y) < tolerance_) {
        pending_ = false;  // as good as where the path is drawn to
        return;
    }
    // With A and B kept, a hop back to A finds line A-B drawn and waits as pending; the next hop
    // to B is close to the last row kept and clears it.
    if (drawn_.count(LineKey(back, row)) > 0) {
        pending_ = true;  // along a line drawn already: kept only if the path leaves from here
        pending_row_ = row;
        return;
    }
    // The path turns off from the held point, so without it the line would cut the corner.
    if (pending_)
        Keep(pending_row_);
    Keep(row);
}

void PathKeeper::Finish()
{
    if (trace_.rows.empty() || trace_.rows.back().iteration != last_.iteration)
        trace_.rows.push_back(last_);
}

void PathKeeper::Keep(const TraceRow& row)
{
    if (!trace_.rows.empty())
        drawn_.insert(LineKey(trace_.rows.back(), row));
    trace_.rows.push_back(row);
    pending_ = false;
}

void PathKeeper::Extend(const TraceRow& row)
{
    if (!std::isfinite(row.x) || !std::isfinite(row.y))
        return;
    auto take = [&](double* lo, double* hi, double x, double y) {
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y);
        hi[1] = std::max(hi[1], y);
    };
    take(whole_lo_, whole_hi_, row.x, row.y);
    if (row.iteration >= 1)
        take(after_lo_, after_hi_, row.x, row.y);
    // The margin 1.15 and the least spans repeat those PlanOf and ViewOf use; if they differ, the
    // tolerance no longer matches the figure's pixels.
    const double whole = std::max({whole_hi_[0] - whole_lo_[0], whole_hi_[1] - whole_lo_[1], 1.0}) * 1.15;
    const double after = std::max({after_hi_[0] - after_lo_[0], after_hi_[1] - after_lo_[1], whole * 1e-12}) * 1.15;
    const double pixel = std::min(whole / kMainAlone, after / kCloseSide);
    if (!(pixel > 0) || !std::isfinite(pixel))
        return;
    // Rounds down to a power of two: a pixel of 0.75 halves to 0.375 and gives 0.25.
    const double tolerance = std::exp2(std::floor(std::log2(pixel / 2)));
    if (tolerance != tolerance_) {
        tolerance_ = tolerance;
        drawn_.clear();
    }
}

size_t PathKeeper::KeyHash::operator()(const Key& k) const
{
    size_t h = std::hash<long long>()(k.x0);
    for (long long v : {k.y0, k.x1, k.y1})
        h = h * 1000003 ^ std::hash<long long>()(v);
    return h;
}

PathKeeper::Key PathKeeper::LineKey(const TraceRow& a, const TraceRow& b) const
{
    auto cell = [&](double v) {
        const double c = std::floor(v / tolerance_);
        // Casting a huge or non-finite value would be undefined, so these go to the end cells, NaN
        // to LLONG_MIN.
        return std::fabs(c) < 1e18 ? static_cast<long long>(c) : c > 0 ? LLONG_MAX : LLONG_MIN;
    };
    Key k{cell(a.x), cell(a.y), cell(b.x), cell(b.y)};
    if (std::tie(k.x1, k.y1) < std::tie(k.x0, k.y0))
        k = Key{k.x1, k.y1, k.x0, k.y0};
    return k;
}
