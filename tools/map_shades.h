// descent-map: the colour of each cell, the hue of where its descent went in
// a shade of its iterations; the picture and the explorer page share them.
#pragma once
#include <array>
#include <cstdint>

#include "map.h"

using Rgb = std::array<std::uint8_t, 3>;

// The shades of each hue.
inline constexpr int kLevels = 256;

// Shade level of a hue: 0 pale, kLevels - 1 deep.
Rgb Shade(Destination where, int level);

// The level of position t in [0, 1] of the scale.
int LevelAt(double t);

// The level of n iterations on the scale from 1 to top.
int LevelOf(int n, int top);

// The iteration scale runs from 1 to the largest N of the map, or to 10 if
// that is less; its top.
int ScaleTop(int largest_n);

// The colour of a cell: the hue of its destination, pale for one iteration
// and deep at the top of the scale, evenly in log N; deep beyond it.
Rgb CellColour(Destination where, int n, int top);
