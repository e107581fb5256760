// descent-map: the map as a figure, in the style of descent-plot's.
#pragma once
#include <string>

#include "figure.h"
#include "map_picture.h"

// The least number of pixels on the longer side of the grid in the figure:
// a smaller map has the shorter side of each cell drawn as whole pixels, as
// many as bring it to this.
inline constexpr int kLeastMapSide = 512;

// The figure of a map: a header with the parameters, the search and the
// window; the map with its axes and ticks, the minima, the saddle point and
// the boundary of the definitions area where they lie in the window; and a
// legend of the hues, with each hue's share of the cells, under the
// iteration scale. The map has one scale in x and y, its cells rectangles of
// the window's proportions; it is a PNG inside the SVG, a pixel of it for
// each pixel of the figure. False with a message when the PNG cannot be made.
// Fills layout when given.
bool MapSvg(const MapPicture& picture, std::string& svg, std::string& error, Layout* layout = nullptr);
