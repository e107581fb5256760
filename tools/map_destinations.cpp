// descent-map: the destinations of the descents of a map, and the rows of its legends.
#include "map_destinations.h"
#include "objective.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "formatted.h"

namespace {

// The hues of the minima: Jn's two first, then the two of the Okabe-Ito
// palette that the map does not use yet, and two of Paul Tol's palette.
const Rgb kMinimumHue[kMinimumHues] = {
    HueOf(Destination::minus_one),  // blue
    HueOf(Destination::plus_one),   // vermilion
    {230, 159, 0},                  // orange
    {86, 180, 233},                 // sky blue
    {136, 34, 85},                  // wine
    {153, 153, 51},                 // olive
};

// "minimum (-2.81, 3.13)" as the picture's legend names it: "(-2.81,3.13)".
std::string ShortName(const std::string& label)
{
    const auto at = label.find('(');
    std::string out;
    for (char c : label.substr(at == std::string::npos ? 0 : at))
        if (c != ' ')
            out += c;
    return out;
}

}  // namespace

Destinations::Destinations(const MapGrid& grid)
{
    const TypedObjective* f = grid.objective;
    if (f == nullptr) {
        reach_ = kReach;
        targets_ = {Target{-1, 1, 0, 0, 0, "minimum (-1, 1)"}, Target{1, 1, 0, 0, 0, "minimum (1, 1)"}};
        elsewhere_ = "elsewhere: the saddle, or short of a minimum";
        return;
    }
    if (const Classic* c = f->classic()) {
        reach_ = std::max(c->x_max - c->x_min, c->y_max - c->y_min) / 40;
        for (const Landmark& l : c->landmarks)
            if (l.kind == LandmarkKind::kMinimum && static_cast<int>(targets_.size()) < kMinimumHues)
                targets_.push_back(Target{l.x, l.y, 0, 0, 0, l.label});
        elsewhere_ = "elsewhere: farther than " + Shortest(reach_) + " from every minimum";
        return;
    }
    grouping_ = true;
    const double side = std::max(grid.x[1] - grid.x[0], grid.y[1] - grid.y[0]);
    tolerance_ = std::max(100 * grid.params.e, side / 1000);
}

int Destinations::Take(const Cell& cell)
{
    switch (cell.ending) {
    case Ending::left_area: return kLeftArea;
    case Ending::stopped: return kStopped;
    case Ending::fault: return kFault;
    case Ending::converged:
    case Ending::cycle: break;
    }
    return grouping_ ? Grouped(cell.end) : Known(cell.end);
}

int Destinations::Known(const double* end) const
{
    for (size_t k = 0; k < targets_.size(); ++k) {
        const double dx = end[0] - targets_[k].x;
        const double dy = end[1] - targets_[k].y;
        if (dx * dx + dy * dy < reach_ * reach_)
            return kFirstTarget + static_cast<int>(k);
    }
    return kElsewhere;
}

int Destinations::Grouped(const double* end)
{
    if (!std::isfinite(end[0]) || !std::isfinite(end[1]))
        return kElsewhere;
    // The squares of the tolerance's side, numbered along each axis.
    // Far ends share the squares at the edges, which the neighbours of a
    // square never pass.
    auto square = [this](double v) {
        constexpr std::int64_t kEdge = std::int64_t{1} << 60;
        const double s = std::floor(v / tolerance_);
        return std::fabs(s) < 1e18 ? static_cast<std::int64_t>(s) : s > 0 ? kEdge : -kEdge;
    };
    auto key = [](std::int64_t i, std::int64_t j) {
        return static_cast<std::uint64_t>(i) * 0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(j);
    };
    const std::int64_t i = square(end[0]), j = square(end[1]);
    // A group's first end within the tolerance lies in this square or a neighbour.
    int found = -1;
    for (std::int64_t di = -1; di <= 1; ++di)
        for (std::int64_t dj = -1; dj <= 1; ++dj) {
            const auto at = squares_.find(key(i + di, j + dj));
            if (at == squares_.end())
                continue;
            for (int g : at->second) {
                const Target& t = targets_[static_cast<size_t>(g)];
                const double dx = end[0] - t.x, dy = end[1] - t.y;
                if (std::sqrt(dx * dx + dy * dy) <= tolerance_ && (found < 0 || g < found))
                    found = g;
            }
        }
    if (found < 0) {
        if (static_cast<int>(targets_.size()) >= kMostGroups)
            return kElsewhere;
        found = static_cast<int>(targets_.size());
        targets_.push_back(Target{end[0], end[1], 0, 0, 0, ""});
        squares_[key(i, j)].push_back(found);
    }
    Target& t = targets_[static_cast<size_t>(found)];
    t.sum_x += end[0];
    t.sum_y += end[1];
    ++t.ends;
    return kFirstTarget + found;
}

// The mean of a group's ends, to the digits that its tolerance tells apart.
std::string Destinations::MeanText(const Target& t, const char* between) const
{
    const double n = static_cast<double>(t.ends);
    double mean[2] = {t.sum_x / n, t.sum_y / n};
    const int digits = std::clamp(static_cast<int>(std::ceil(-std::log10(tolerance_))), 0, 17);
    std::string text[2];
    for (int i = 0; i < 2; ++i) {
        text[i] = std::fabs(mean[i]) < 1e6 ? Formatted("%.*f", digits, mean[i]) : Formatted("%.3g", mean[i]);
        // A mean that rounds to 0 has no sign.
        if (text[i].find_first_not_of("-0.") == std::string::npos && text[i][0] == '-')
            text[i].erase(0, 1);
    }
    return "(" + text[0] + between + text[1] + ")";
}

HueRows Destinations::Rows(const std::vector<std::uint64_t>& cells) const
{
    HueRows out;
    const int count = Count();
    constexpr std::uint8_t kNone = 0xff;  // no row yet
    out.row_of.assign(static_cast<size_t>(count), kNone);
    auto cells_of = [&](int d) { return static_cast<size_t>(d) < cells.size() ? cells[static_cast<size_t>(d)] : 0; };
    // The minima in their order, or the groups in the order of their shares
    // (the first made first among equal ones), as many as have hues.
    std::vector<int> shown(targets_.size());
    std::iota(shown.begin(), shown.end(), 0);
    if (grouping_) {
        std::stable_sort(shown.begin(), shown.end(),
                         [&](int a, int b) { return cells_of(kFirstTarget + a) > cells_of(kFirstTarget + b); });
        shown.resize(std::min<size_t>(shown.size(), kMinimumHues));
    }
    for (size_t k = 0; k < shown.size(); ++k) {
        const Target& t = targets_[static_cast<size_t>(shown[k])];
        HueRow row;
        if (grouping_) {
            row = HueRow{MeanText(t, ","), "ends near " + MeanText(t, ", "), kMinimumHue[k]};
        } else {
            row = HueRow{ShortName(t.label), "to the " + t.label, kMinimumHue[k]};
        }
        out.rows.push_back(row);
        out.cells.push_back(cells_of(kFirstTarget + shown[k]));
        out.row_of[static_cast<size_t>(kFirstTarget + shown[k])] = static_cast<std::uint8_t>(k);
    }
    const std::uint8_t elsewhere = static_cast<std::uint8_t>(out.rows.size());
    std::string elsewhere_text = elsewhere_;
    if (grouping_)
        elsewhere_text = targets_.size() > shown.size() ? "elsewhere: the ends of smaller groups" : "elsewhere";
    out.rows.push_back(HueRow{"elsewhere", elsewhere_text, HueOf(Destination::elsewhere)});
    out.rows.push_back(HueRow{"left area", "out of the definitions area", HueOf(Destination::left_area)});
    out.rows.push_back(HueRow{"stopped", "stopped by a limit", HueOf(Destination::stopped)});
    out.rows.push_back(HueRow{"fault", "an arithmetic fault", HueOf(Destination::fault)});
    std::uint64_t elsewhere_cells = cells_of(kElsewhere);
    for (int d = kFirstTarget; d < count; ++d)
        if (out.row_of[static_cast<size_t>(d)] == kNone) {
            out.row_of[static_cast<size_t>(d)] = elsewhere;
            elsewhere_cells += cells_of(d);
        }
    out.row_of[kElsewhere] = elsewhere;
    out.row_of[kLeftArea] = elsewhere + 1;
    out.row_of[kStopped] = elsewhere + 2;
    out.row_of[kFault] = elsewhere + 3;
    out.cells.push_back(elsewhere_cells);
    for (int d : {kLeftArea, kStopped, kFault})
        out.cells.push_back(cells_of(d));
    return out;
}
