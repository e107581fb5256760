// descent-map: the picture's legend: the ramps of shades under the iteration scale, the shares and the parameters.
#include <algorithm>
#include <cmath>

#include "formatted.h"
#include "map_font.h"
#include "map_picture.h"
#include "objective.h"

namespace {

// The legend in font pixels: margins, the column of names, the ramps under
// the iteration scale, and the share of the map each destination takes;
// below them the lines of the window, the size, the parameters and the
// function.
constexpr int kMargin = 6;
constexpr int kLeastNames = 10;  // glyphs of the column of names: "iterations" at least
constexpr int kRamp = 120;
constexpr int kShare = 6 * kAdvance;  // "100.0%"
constexpr int kRampHeight = 9;
constexpr int kRowPitch = 12;
constexpr int kRampsY = kMargin + kLine;
constexpr int kIterationsRight = kMargin + kLeastNames * kAdvance - 1;  // of the word "iterations"

// The ticks of the iteration scale from 1 to top on ramps that start at
// ramp_x: one at every power of ten and one at the top, the largest N of
// the map or the top given, which the deeper cells share ("≥ top"); a
// decade's label only where it keeps a letter's room from the label before
// it and from the top's.
struct Tick {
    int x;
    std::string label;
};

std::vector<Tick> Ticks(int top, bool given, int ramp_x)
{
    std::vector<Tick> ticks;
    const double decades = std::log10(static_cast<double>(top));
    const std::string top_label = TopText(top, given);
    const int top_x = ramp_x + kRamp - 1;
    const int top_left = top_x - Glyphs(top_label) * kAdvance / 2;
    int last_right = kIterationsRight;  // of the last label: at first the word "iterations"
    for (int d = 0; d < decades; ++d) {
        const int x = ramp_x + static_cast<int>(std::lround((kRamp - 1) * (d / decades)));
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

// The words of a text on lines of at most width font pixels, a word too long
// for a line cut between its characters.
void WrapInto(std::vector<std::string>& lines, const std::string& text, int width)
{
    const int most = std::max(1, (width + 1) / kAdvance);  // glyphs a line holds
    std::string line;
    for (size_t i = 0; i < text.size();) {
        size_t space = text.find(' ', i);
        std::string word = text.substr(i, space == std::string::npos ? std::string::npos : space - i);
        i = space == std::string::npos ? text.size() : space + 1;
        const std::string longer = line.empty() ? word : line + " " + word;
        if (Glyphs(longer) <= most) {
            line = longer;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        // The text of the language is ASCII: a glyph a byte.
        while (Glyphs(word) > most) {
            lines.push_back(word.substr(0, static_cast<size_t>(most)));
            word = word.substr(static_cast<size_t>(most));
        }
        line = word;
    }
    if (!line.empty())
        lines.push_back(line);
}

}  // namespace

Rgb RampColour(const Rgb& hue, double t) { return ShadeOf(hue, LevelAt(t)); }

std::string ShareText(std::uint64_t count, std::uint64_t cells)
{
    if (count == 0)
        return "0%";
    const double percent = 100.0 * static_cast<double>(count) / static_cast<double>(cells);
    return percent < 0.05 ? "<0.1%" : Formatted("%.1f%%", percent);
}

MapPicture::LegendPlan MapPicture::PlanLegend() const
{
    LegendPlan plan;
    plan.hues = Hues();
    int names = kLeastNames;
    for (const HueRow& row : plan.hues.rows)
        names = std::max(names, Glyphs(row.name));
    plan.ramp_x = kMargin + names * kAdvance + 10;
    plan.share_x = plan.ramp_x + kRamp + 8;
    plan.width = plan.share_x + kShare + kMargin;  // the legend without the lines below

    // The window and the size, then the parameters and the search, each
    // value in the shortest text that reads back exactly. Each group starts
    // a line and fills it; an item that fits no line of the narrowest legend
    // widens it, so that nothing is ever cut off.
    const MapGrid& g = grid_;
    const std::vector<std::vector<std::string>> groups = {
        {"x " + Shortest(g.x[0]) + "," + Shortest(g.x[1]), "y " + Shortest(g.y[0]) + "," + Shortest(g.y[1]),
         Formatted("size %d,%d", g.width, g.height)},
        {"e " + Shortest(g.params.e), "h " + Shortest(g.params.h), "uoo " + Shortest(g.params.Uoo),
         std::string("search ") + SearchName(g.search)},
    };
    for (const auto& group : groups)
        for (const std::string& item : group)
            plan.width = std::max(plan.width, FontWidth(item) + 2 * kMargin);
    for (const auto& group : groups) {
        std::string line;
        for (const std::string& item : group) {
            const std::string longer = line.empty() ? item : line + "  " + item;
            if (!line.empty() && FontWidth(longer) + 2 * kMargin > plan.width) {
                plan.footer.push_back(line);
                line = item;
            } else {
                line = longer;
            }
        }
        plan.footer.push_back(line);
    }
    // A typed function, and its gradient where it is given, as the library
    // prints them, wrapped to the legend: a long text takes more lines.
    if (const TypedObjective* f = g.objective) {
        const TypedFunction& t = f->function();
        const std::string function = f->classic() != nullptr ? f->classic()->name : Text(t.graph, t.f);
        WrapInto(plan.footer, "function " + function, plan.width - 2 * kMargin);
        if (!t.gradient_text.empty()) {
            const std::string gx = t.gx == kZero ? "0" : Text(t.graph, t.gx);
            const std::string gy = t.gy == kZero ? "0" : Text(t.graph, t.gy);
            WrapInto(plan.footer, "gradient " + gx + "; " + gy, plan.width - 2 * kMargin);
        }
    }
    const int footer_y = kRampsY + static_cast<int>(plan.hues.rows.size()) * kRowPitch + 4;
    plan.height = footer_y + static_cast<int>(plan.footer.size()) * kLine + kMargin;
    return plan;
}

std::vector<LegendText> MapPicture::LegendTexts() const { return TextsOf(PlanLegend()); }

std::vector<LegendText> MapPicture::TextsOf(const LegendPlan& plan) const
{
    std::vector<LegendText> texts;
    texts.push_back({"iterations", kMargin, kMargin});
    for (const Tick& t : Ticks(Top(), TopGiven(), plan.ramp_x))
        if (!t.label.empty())
            texts.push_back({t.label, std::max(plan.ramp_x - 2, t.x - FontWidth(t.label) / 2), kMargin});
    const std::uint64_t cells = static_cast<std::uint64_t>(grid_.width) * grid_.height;
    const int rows = static_cast<int>(plan.hues.rows.size());
    for (int k = 0; k < rows; ++k) {
        const int y = kRampsY + k * kRowPitch + 1;
        texts.push_back({plan.hues.rows[static_cast<size_t>(k)].name, kMargin, y});
        const std::string share = ShareText(plan.hues.cells[static_cast<size_t>(k)], cells);
        texts.push_back({share, plan.share_x + kShare - Glyphs(share) * kAdvance, y});
    }
    const int footer_y = kRampsY + rows * kRowPitch + 4;
    for (size_t i = 0; i < plan.footer.size(); ++i)
        texts.push_back({plan.footer[i], kMargin, footer_y + static_cast<int>(i) * kLine});
    return texts;
}

std::vector<std::uint8_t> MapPicture::Legend(const LegendPlan& plan) const
{
    const int width = plan.width, height = plan.height;
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    Canvas canvas{width, height, rgb};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.Put(x, y, kPaper);
    const Rgb ink = {0, 0, 0};
    for (const Tick& t : Ticks(Top(), TopGiven(), plan.ramp_x))
        for (int y = kRampsY - 2; y < kRampsY; ++y)
            canvas.Put(t.x, y, ink);
    // One ramp per destination: the shades it takes from 1 iteration to the top.
    for (size_t k = 0; k < plan.hues.rows.size(); ++k) {
        const Rgb& hue = plan.hues.rows[k].hue;
        for (int x = 0; x < kRamp; ++x) {
            const Rgb c = ShadeOf(hue, LevelAt((x + 0.5) / kRamp));
            for (int r = 0; r < kRampHeight; ++r)
                canvas.Put(plan.ramp_x + x, kRampsY + static_cast<int>(k) * kRowPitch + r, c);
        }
    }
    for (const LegendText& t : TextsOf(plan))
        canvas.Text(t.x, t.y, t.text, ink);
    return rgb;
}
