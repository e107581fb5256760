// descent-plot: the thinning of a long path to the points its figure draws.
#pragma once
#include <cmath>
#include <functional>
#include <unordered_set>

#include "plot.h"

// The rows of a path that its figure draws, chosen as they come. The figure's
// views are known only at the end, but they only grow with the path: the
// finest pixel so far is never coarser than the final one, so what is left
// out now is left out by the final figure too. A point goes when it lies
// within half that pixel of the last point kept, or when the line from there
// to it is drawn already: a descent that hops back and forth between the
// same two places, such as one across the saddle, keeps a few points, not
// millions. The tolerance moves in powers of two, so that the lines drawn
// are known on one grid between its changes.
class PathKeeper {
public:
    // The trace's run says which function's known points the figure frames.
    PathKeeper(Trace& trace, const std::function<void(const TraceRow&)>& each);

    // Hands the row on to each, and keeps it in the trace when the figure draws it.
    void Add(const TraceRow& row);
    // The end is always drawn.
    void Finish();

private:
    void Keep(const TraceRow& row);
    // The extent of the whole path with the known critical points of the
    // function, and of the path after its first step, as the figure frames
    // them; the tolerance is half the finest pixel of the panels they give.
    void Extend(const TraceRow& row);

    // A line between two points, on the grid of the tolerance, either way round.
    struct Key {
        long long x0, y0, x1, y1;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    Key LineKey(const TraceRow& a, const TraceRow& b) const;

    Trace& trace_;
    const std::function<void(const TraceRow&)>& each_;
    TraceRow last_{};
    bool pending_ = false;
    TraceRow pending_row_{};
    double tolerance_ = 0;
    double whole_lo_[2] = {INFINITY, INFINITY}, whole_hi_[2] = {-INFINITY, -INFINITY};  // with the known points
    double after_lo_[2] = {INFINITY, INFINITY}, after_hi_[2] = {-INFINITY, -INFINITY};
    std::unordered_set<Key, KeyHash> drawn_;
};
