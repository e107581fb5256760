// descent-map: the 5 by 8 bitmap font of the picture's legend, and the canvas it draws on.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "map_shades.h"

inline constexpr int kAdvance = 6;  // font pixels from one letter to the next
inline constexpr int kLine = 10;    // from one line to the next

// The glyphs of a text, one for each character of its UTF-8.
int Glyphs(const std::string& text);
// Pixels a text covers across; every glyph is 5 wide.
inline int FontWidth(const std::string& text) { return Glyphs(text) * kAdvance - 1; }

// An RGB image at the legend's own scale, one font pixel per pixel.
struct Canvas {
    int width, height;
    std::vector<std::uint8_t>& rgb;

    void Put(int x, int y, const Rgb& c)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::memcpy(&rgb[(static_cast<size_t>(y) * width + x) * 3], c.data(), 3);
    }
    // The text in the font, its top left corner at (x, y); a character the
    // font lacks shows as a box.
    void Text(int x, int y, const std::string& text, const Rgb& ink);
};
