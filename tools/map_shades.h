// descent-map: the colour of each cell, the hue of where its descent went in
// a shade of its iterations; the picture and the explorer page share them.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "map.h"

using Rgb = std::array<std::uint8_t, 3>;

// The shades of each hue.
inline constexpr int kLevels = 256;

// Shade level of a hue: 0 pale, kLevels - 1 deep.
Rgb ShadeOf(const Rgb& hue, int level);
// The hue of each destination of a map of Jn, and its shade.
Rgb HueOf(Destination where);
Rgb Shade(Destination where, int level);

// The level of position t in [0, 1] of the scale.
int LevelAt(double t);

// The level of n iterations on the scale from 1 to top.
int LevelOf(int n, int top);

// The iteration scale runs from 1 to the largest N of the map, or to 10 if
// that is less; its top.
int ScaleTop(int largest_n);

// The labels of the iteration scale, the same in the picture's legend and in
// the figure's: 10^d iterations as 1, 10, 100, 1000, then 10⁴ and on.
std::string DecadeText(int d);
// The top of the scale: N, or "≥ N" where it was given, since the cells of
// more iterations share its shade.
std::string TopText(int top, bool given);

// The colour of a cell of a map of Jn: the hue of its destination, pale for
// one iteration and deep at the top of the scale, evenly in log N; deep
// beyond it.
Rgb CellColour(Destination where, int n, int top);
