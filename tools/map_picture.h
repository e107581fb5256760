// descent-map: the picture of the map, with its legend, as PNG.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "map.h"
#include "map_destinations.h"
#include "map_shades.h"
#include "output_file.h"

// The shade of a hue at position t of the scale, 0 for one iteration and 1
// for its top.
Rgb RampColour(const Rgb& hue, double t);

// A share of the cells in percent, one decimal; a share too small to show
// so is not written as none.
std::string ShareText(std::uint64_t count, std::uint64_t cells);

// The cell under the centre of a pixel, of pixels across cells cells: with
// as many pixels as cells each cell is its pixel, with a whole multiple each
// cell is a block of them.
int CellUnder(int pixel, int pixels, int cells);

// The background of the legend strip and of the picture beside a narrow map.
inline constexpr Rgb kPaper = {255, 255, 255};

// A text of the legend: its top left corner in the legend's own pixels; it
// covers 6 pixels across per character, less one, and 8 down.
struct LegendText {
    std::string text;
    int x, y;
};

// The picture: a pixel per cell, row 0 at the top, over a strip with the
// legend: a shade ramp per destination under the iteration scale, with the
// share of the cells that went there; then the window, the size, the
// parameters and a typed function, on as many lines as they take.
class MapPicture {
public:
    // iterations is the top of the iteration scale, or 0 for the map's own:
    // its largest N, at least 10.
    explicit MapPicture(const MapGrid& grid, int iterations = 0);
    void Add(const Cell& cell);
    // Width and height of the whole picture, legend included.
    int Width() const;
    int Height() const;
    // The PNG into out; false with the message ("cannot write NAME: REASON")
    // when it cannot be written.
    bool Write(OutputFile& out, std::string& error) const;
    // The legend's size in its own pixels, before it is scaled to the map,
    // and every text on it.
    int LegendWidth() const;
    int LegendHeight() const;
    std::vector<LegendText> LegendTexts() const;

    const MapGrid& Grid() const { return grid_; }
    // The top of the iteration scale, and whether it was given rather than the map's own.
    int Top() const;
    bool TopGiven() const { return iterations_top_ > 0; }
    // The rows of the legends, with the cells that went to each.
    HueRows Hues() const { return destinations_.Rows(count_); }
    // The map alone, without its legend, drawn width by height pixels, as the
    // bytes of a PNG: each pixel takes the colour of the cell under its
    // centre (CellUnder).
    bool RasterPng(int width, int height, std::string& png, std::string& error) const;

private:
    struct Rows;
    // Where the legend puts its texts and ramps, in its own pixels.
    struct LegendPlan {
        HueRows hues;
        int ramp_x, share_x;  // the left of the ramps and the right of the shares
        int width, height;
        std::vector<std::string> footer;  // the lines of the window, size, parameters and function
    };
    LegendPlan PlanLegend() const;
    std::vector<LegendText> TextsOf(const LegendPlan& plan) const;
    // The libpng calls, apart from every object with a destructor: a failing
    // call jumps back over the frames between. The message goes to failure.
    // The PNG goes to out, or when it is null, into into.
    static bool WritePng(OutputFile* out, std::string* into, Rows* rows, std::string* failure);
    void Fill(const Rows& rows, int y, std::uint8_t* out) const;
    // Font pixels of the legend per picture pixel, so that it fills a wide map.
    int LegendScale(const LegendPlan& plan) const;
    std::vector<std::uint8_t> Legend(const LegendPlan& plan) const;

    MapGrid grid_;
    Destinations destinations_;
    std::vector<std::uint16_t> where_;  // destination of each cell, row by row
    std::vector<int> iterations_;       // N of each cell
    int largest_n_ = 1;
    int iterations_top_ = 0;            // the top of the scale, when given
    std::vector<std::uint64_t> count_;  // cells of each destination
};
