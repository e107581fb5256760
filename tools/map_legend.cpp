// descent-map: the picture's legend: the ramps of shades under the iteration scale, the shares and the parameters.
#include <algorithm>
#include <cmath>

#include "formatted.h"
#include "map_font.h"
#include "map_picture.h"

namespace {

// The legend in font pixels: margins, the column of names, the ramps under
// the iteration scale, and the share of the map each destination takes;
// below them the lines of the window, the size and the parameters.
constexpr int kMargin = 6;
constexpr int kNames = 10 * kAdvance;  // "iterations", the longest name
constexpr int kRampX = kMargin + kNames + 10;
constexpr int kRamp = 120;
constexpr int kShareX = kRampX + kRamp + 8;
constexpr int kShare = 6 * kAdvance;  // "100.0%"
constexpr int kRampHeight = 9;
constexpr int kRowPitch = 12;
constexpr int kRampsY = kMargin + kLine;
constexpr int kFooterY = kRampsY + kDestinations * kRowPitch + 4;
constexpr int kNarrowest = kShareX + kShare + kMargin;  // the legend without the lines below

// The ticks of the iteration scale from 1 to top: one at every power of ten
// and one at the top, the largest N of the map or the top given, which the
// deeper cells share ("≥ top"); a decade's label only where it keeps a
// letter's room from the label before it and from the top's.
struct Tick {
    int x;
    std::string label;
};

std::vector<Tick> Ticks(int top, bool given)
{
    std::vector<Tick> ticks;
    const double decades = std::log10(static_cast<double>(top));
    const std::string top_label = TopText(top, given);
    const int top_x = kRampX + kRamp - 1;
    const int top_left = top_x - Glyphs(top_label) * kAdvance / 2;
    int last_right = kMargin + kNames - 1;  // of the last label: at first the word "iterations"
    for (int d = 0; d < decades; ++d) {
        const int x = kRampX + static_cast<int>(std::lround((kRamp - 1) * (d / decades)));
        const std::string label = DecadeText(d);
        const int half = Glyphs(label) * kAdvance / 2;
        const bool room = x - half >= last_right + kAdvance && x + half + kAdvance <= top_left;
        if (room)
            last_right = x + half;
        ticks.push_back({x, room ? label : ""});
    }
    ticks.push_back({top_x, top_label});
    return ticks;
}

}  // namespace

Rgb RampColour(Destination where, double t) { return Shade(where, LevelAt(t)); }

std::string ShareText(std::uint64_t count, std::uint64_t cells)
{
    if (count == 0)
        return "0%";
    const double percent = 100.0 * static_cast<double>(count) / static_cast<double>(cells);
    return percent < 0.05 ? "<0.1%" : Formatted("%.1f%%", percent);
}

int MapPicture::LegendHeight() const { return kFooterY + static_cast<int>(footer_.size()) * kLine + kMargin; }

void MapPicture::LayOutFooter()
{
    // The window and the size, then the parameters and the search, each value in the
    // shortest text that reads back exactly. Each group starts a line and
    // fills it; an item that fits no line of the narrowest legend widens it,
    // so that nothing is ever cut off.
    const MapGrid& g = grid_;
    const std::vector<std::vector<std::string>> groups = {
        {"x " + Shortest(g.x[0]) + "," + Shortest(g.x[1]), "y " + Shortest(g.y[0]) + "," + Shortest(g.y[1]),
         Formatted("size %d,%d", g.width, g.height)},
        {"e " + Shortest(g.params.e), "h " + Shortest(g.params.h), "uoo " + Shortest(g.params.Uoo),
         std::string("search ") + SearchName(g.search)},
    };
    legend_width_ = kNarrowest;
    for (const auto& group : groups)
        for (const std::string& item : group)
            legend_width_ = std::max(legend_width_, FontWidth(item) + 2 * kMargin);
    footer_.clear();
    for (const auto& group : groups) {
        std::string line;
        for (const std::string& item : group) {
            const std::string longer = line.empty() ? item : line + "  " + item;
            if (!line.empty() && FontWidth(longer) + 2 * kMargin > legend_width_) {
                footer_.push_back(line);
                line = item;
            } else {
                line = longer;
            }
        }
        footer_.push_back(line);
    }
}

std::vector<LegendText> MapPicture::LegendTexts() const
{
    std::vector<LegendText> texts;
    texts.push_back({"iterations", kMargin, kMargin});
    for (const Tick& t : Ticks(Top(), TopGiven()))
        if (!t.label.empty())
            texts.push_back({t.label, std::max(kRampX - 2, t.x - FontWidth(t.label) / 2), kMargin});
    const std::uint64_t cells = static_cast<std::uint64_t>(grid_.width) * grid_.height;
    for (int k = 0; k < kDestinations; ++k) {
        const int y = kRampsY + k * kRowPitch + 1;
        texts.push_back({DestinationName(static_cast<Destination>(k)), kMargin, y});
        const std::string share = ShareText(count_[static_cast<size_t>(k)], cells);
        texts.push_back({share, kShareX + kShare - Glyphs(share) * kAdvance, y});
    }
    for (size_t i = 0; i < footer_.size(); ++i)
        texts.push_back({footer_[i], kMargin, kFooterY + static_cast<int>(i) * kLine});
    return texts;
}

std::vector<std::uint8_t> MapPicture::Legend() const
{
    const int width = legend_width_, height = LegendHeight();
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    Canvas canvas{width, height, rgb};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.Put(x, y, kPaper);
    const Rgb ink = {0, 0, 0};
    for (const Tick& t : Ticks(Top(), TopGiven()))
        for (int y = kRampsY - 2; y < kRampsY; ++y)
            canvas.Put(t.x, y, ink);
    // One ramp per destination: the shades it takes from 1 iteration to the top.
    for (int k = 0; k < kDestinations; ++k) {
        const auto where = static_cast<Destination>(k);
        for (int x = 0; x < kRamp; ++x) {
            const Rgb c = Shade(where, LevelAt((x + 0.5) / kRamp));
            for (int r = 0; r < kRampHeight; ++r)
                canvas.Put(kRampX + x, kRampsY + k * kRowPitch + r, c);
        }
    }
    for (const LegendText& t : LegendTexts())
        canvas.Text(t.x, t.y, t.text, ink);
    return rgb;
}
