// descent-map: where the descents of a map went, for any function: the
// minima that their ends reached (Jn's two, a classic's known ones, or, for
// a function of no known minima, the groups that the ends form), elsewhere,
// out of the definitions area, stopped and fault; each with its hue and its
// names in the legends.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "map.h"
#include "map_shades.h"

// The hues that the minima take, in the order of the legend: Jn's (-1, 1)
// blue and (1, 1) vermilion, and for other functions four hues more. Then
// come the hues of elsewhere, the area, stops and faults.
inline constexpr int kMinimumHues = 6;

// At most this many groups of ends are told apart; ends that would start a
// group more go elsewhere.
inline constexpr int kMostGroups = 60000;

// A row of the legends: a hue and what it stands for.
struct HueRow {
    std::string name;  // in the picture's legend, short: "(-1,1)", "elsewhere"
    std::string text;  // in the figure's legend: "to the minimum (-1, 1)"
    Rgb hue;
};

// The rows of the legends, the cells of each, and the row of each
// destination.
struct HueRows {
    std::vector<HueRow> rows;
    std::vector<std::uint64_t> cells;  // of each row
    std::vector<std::uint8_t> row_of;  // of each destination
};

// Sorts the cells of a map as they come, row by row, into destinations:
//   - on Jn, the minima (-1, 1) and (1, 1), a descent that ended within
//     kReach of one having gone there;
//   - on a classic, its known minima, each reached within a fortieth of the
//     longer side of the classic's window (0.25 for himmelblau);
//   - on any other function, the groups its ends form: an end joins the
//     first group whose first end lies within Tolerance() of it, and starts
//     a group of its own where none does. The groups are shown in the order
//     of their shares, kMinimumHues of them at most, each named by the mean
//     of its ends; the ends of the others are elsewhere.
// A cycle goes by the point where it ended, as a converged descent does.
// The order of the cells is the map's own, row by row, whether computed on
// any number of threads or merged from tiles, so the groups are the same.
class Destinations {
public:
    explicit Destinations(const MapGrid& grid);

    // The destination of a cell, which later cells never change.
    int Take(const Cell& cell);
    // Destinations so far.
    int Count() const { return static_cast<int>(targets_.size()) + kFirstTarget; }

    // The rows of the legends from the cells of each destination.
    HueRows Rows(const std::vector<std::uint64_t>& cells) const;

    // Whether the minima are the groups of the ends found, and how close
    // two ends of one group are: 100 e, and never less than a thousandth of
    // the window's longer side.
    bool Grouping() const { return grouping_; }
    double Tolerance() const { return tolerance_; }

private:
    // The destinations that are no minimum, first.
    enum : int { kElsewhere, kLeftArea, kStopped, kFault, kFirstTarget };

    // A minimum known, or a group of ends: its first end and the sum of its ends.
    struct Target {
        double x, y;
        double sum_x = 0, sum_y = 0;
        std::uint64_t ends = 0;
        std::string label;  // of a known minimum: "minimum (3, 2)"
    };
    int Known(const double* end) const;
    int Grouped(const double* end);
    std::string MeanText(const Target& t, const char* between) const;

    bool grouping_ = false;
    double reach_ = 0;      // of a known minimum
    double tolerance_ = 0;  // of a group
    std::string elsewhere_;
    std::vector<Target> targets_;
    // The groups whose first ends lie in each square of the tolerance's side.
    std::unordered_map<std::uint64_t, std::vector<int>> squares_;
};
