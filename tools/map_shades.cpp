// descent-map: the colour of each cell, the hue of where its descent went
// in a shade of its iterations.
#include "map_shades.h"

#include <algorithm>
#include <cmath>

#include "figure.h"
#include "formatted.h"

namespace {

// The hues, one per destination, in the order of Destination; they stay
// apart for the common kinds of colour blindness.
constexpr Rgb kHues[kDestinations] = {
    {0, 114, 178},    // (-1, 1): blue
    {213, 94, 0},     // (1, 1): vermilion
    {0, 158, 115},    // elsewhere: bluish green
    {140, 140, 140},  // left the area: grey
    {204, 121, 167},  // stopped: reddish purple
    {240, 228, 66},   // fault: yellow
};

}  // namespace

Rgb HueOf(Destination where) { return kHues[static_cast<int>(where)]; }

Rgb Shade(Destination where, int level) { return ShadeOf(HueOf(where), level); }

// Shade 0 mixes the hue with white, the middle shade is the hue itself, the
// last mixes it with black.
Rgb ShadeOf(const Rgb& hue, int level)
{
    const double t = static_cast<double>(level) / (kLevels - 1);
    Rgb out;
    for (int i = 0; i < 3; ++i) {
        const double c = hue[static_cast<size_t>(i)];
        const double pale = c + (255 - c) * 0.6;
        const double deep = c * 0.3;
        const double v = t < 0.5 ? pale + (c - pale) * (t * 2) : c + (deep - c) * (t * 2 - 1);
        out[static_cast<size_t>(i)] = static_cast<std::uint8_t>(std::lround(v));
    }
    return out;
}

int LevelAt(double t) { return std::clamp(static_cast<int>(t * kLevels), 0, kLevels - 1); }

int LevelOf(int n, int top)
{
    return LevelAt(n <= 1 ? 0 : std::log10(static_cast<double>(n)) / std::log10(static_cast<double>(top)));
}

int ScaleTop(int largest_n) { return std::max(10, largest_n); }

Rgb CellColour(Destination where, int n, int top) { return Shade(where, LevelOf(n, top)); }

std::string DecadeText(int d) { return d <= 3 ? Formatted("%d", static_cast<int>(std::pow(10, d))) : PowerOfTen(d); }

std::string TopText(int top, bool given) { return (given ? "\u2265 " : "") + Formatted("%d", top); }
