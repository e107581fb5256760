// descent-map: the map as a figure, at one scale in x and y. The cells are a
// PNG inside the SVG, drawn a pixel of the PNG to a pixel of the figure so
// that every renderer shows them crisp; around them go the axes, the marked
// minima and saddle point, the area's boundary, and the legend of the hues
// under the iteration scale.
#include "map_figure.h"
#include "objective.h"

#include <algorithm>
#include <cmath>

#include "formatted.h"

namespace {

constexpr double kHuePad = 10;      // inside the legend of the hues
constexpr double kRampWidth = 160;  // of each hue's shade ramp
constexpr double kRampHeight = 12;  // and its height
constexpr double kHueRow = 22;      // from one hue's row to the next
constexpr double kLegendGap = 36;   // between the map's frame and the legends
constexpr double kBetweenLegends = 16;

const Style kLegendText{kLabelSize, Font::sans, "#222"};

std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2)
            v |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += left > 1 ? digits[v >> 6 & 63] : '=';
        out += left > 2 ? digits[v & 63] : '=';
    }
    return out;
}

// The map's frame in whole pixels, at one scale in x and y, so that the
// window keeps its proportions and the disc of radius Uoo is round: each
// cell a rectangle of the window's proportions, its shorter side as many
// whole pixels as bring the longer side of the grid to kLeastMapSide or more.
// Where the cells are long and thin, the frame is held to four times the
// pixels that the cells would take as squares of that side and to four times
// the grid's longer side, and then some cells get less than a pixel across.
// Only a window so long that the map would be thinner than kThinnestMap is
// drawn at two scales, stretched across to that, and the figure says so.
struct MapFrame {
    int width, height;
    double stretch = 1;  // the scale in y over the scale in x, where they differ
};

constexpr double kThinnestMap = 32;

MapFrame FrameOf(const MapGrid& g)
{
    const int longer = std::max(g.width, g.height);
    const double side = std::max(1, (kLeastMapSide + longer - 1) / longer);  // pixels of a cell's shorter side
    const double aspect = (g.x[1] - g.x[0]) / (g.y[1] - g.y[0]);             // of the window, from 0 to inf
    double across, down;
    if (aspect * g.height <= g.width) {  // cells as tall as wide, or taller
        across = g.width * side;
        down = across / aspect;
    } else {
        down = g.height * side;
        across = down * aspect;
    }
    const double most_side = 4 * longer * side;
    if (down > most_side) {
        down = most_side;
        across = most_side * aspect;
    }
    if (across > most_side) {
        across = most_side;
        down = most_side / aspect;
    }
    const double most_pixels =
        std::max(static_cast<double>(kLeastMapSide) * kLeastMapSide, 4.0 * g.width * g.height * side * side);
    if (across * down > most_pixels) {
        const double shrink = std::sqrt(most_pixels / (across * down));
        across *= shrink;
        down *= shrink;
    }
    MapFrame frame{static_cast<int>(std::lround(std::max(across, kThinnestMap))),
                   static_cast<int>(std::lround(std::max(down, kThinnestMap)))};
    if (down < kThinnestMap)
        frame.stretch = kThinnestMap / down;
    else if (across < kThinnestMap)
        frame.stretch = across / kThinnestMap;
    return frame;
}

// Where the map is stretched across, by how much, as the header says it.
std::string StretchText(double stretch)
{
    const bool in_y = stretch > 1;
    const double factor = in_y ? stretch : 1 / stretch;
    return std::string(in_y ? "; y" : "; x") + " drawn at " +
           (std::isfinite(factor) ? Formatted("%.2g", factor) : std::string("over 1.8e+308")) + " times the scale of " +
           (in_y ? "x" : "y");
}

std::string Colour(const Rgb& c) { return Formatted("#%02x%02x%02x", c[0], c[1], c[2]); }

// The window and the grid of starts in words, each number in the shortest
// text that reads back.
std::string WindowText(const MapGrid& g)
{
    return Formatted("starts at the centres of %d \u00d7 %d cells: x from ", g.width, g.height) + Shortest(g.x[0]) +
           " to " + Shortest(g.x[1]) + ", y from " + Shortest(g.y[0]) + " to " + Shortest(g.y[1]);
}

// The title, whole: as many lines as the function's text needs.
std::string Title(const MapGrid& g) { return "Where the steepest descent on " + FunctionTitle(g.objective) + " goes"; }

// The legend of the hues: a shade ramp for each destination with its name
// and its share of the cells, and under the ramps the iteration scale that
// they share, on a log scale from 1 to the top.
struct HueLegend {
    HueRows hues;
    Box box{0, 0, 0, 0};
    double name_x = 0;                                  // from the box's left
    double share_right = 0;                             // from the box's left
    std::vector<std::pair<double, std::string>> ticks;  // at a fraction of the ramp, labelled
};

HueLegend PlanHues(const MapPicture& picture)
{
    HueLegend h;
    h.hues = picture.Hues();
    const std::uint64_t cells = static_cast<std::uint64_t>(picture.Grid().width) * picture.Grid().height;
    double names = 0, shares = 0;
    for (size_t k = 0; k < h.hues.rows.size(); ++k) {
        names = std::max(names, TextBox(0, 0, kLegendText, h.hues.rows[k].text).width);
        shares = std::max(shares, TextBox(0, 0, kLegendText, ShareText(h.hues.cells[k], cells)).width);
    }
    h.name_x = kHuePad + kRampWidth + 10;
    h.share_right = h.name_x + names + 16 + shares;
    // The top and every power of ten below it whose label keeps apart from
    // its neighbours.
    const int top = picture.Top();
    const double decades = std::log10(static_cast<double>(top));
    h.ticks.push_back({1.0, TopText(top, picture.TopGiven())});
    for (int d = static_cast<int>(std::ceil(decades)) - 1; d >= 0; --d) {
        const double at = d / decades;
        const std::string text = DecadeText(d);
        if (KeepApart((h.ticks.back().first - at) * kRampWidth, text, h.ticks.back().second))
            h.ticks.push_back({at, text});
    }
    std::reverse(h.ticks.begin(), h.ticks.end());
    const double caption = TextBox(0, 0, kLegendText, "iterations, on a log scale").width;
    const double title = TextBox(0, 0, kLegendText, "where each start went, and in how many iterations").width;
    h.box.width = std::max({h.share_right, kHuePad + caption, kHuePad + title}) + kHuePad;
    // Down: the title, a row for each hue, the scale's labels under the last
    // ramp and the caption, each a line of the label font; and a tenth of a
    // pixel for the rounding of the ramps' places.
    h.box.height = kHuePad + 0.8 * kLabelSize + static_cast<double>(h.hues.rows.size()) * kHueRow + kRampHeight / 2 -
                   0.3 * kLabelSize + 17 + kHueRow + 0.25 * kLabelSize + kHuePad + 0.1;
    return h;
}

void DrawHues(Figure& fig, const MapPicture& picture, const HueLegend& h)
{
    const Box& b = h.box;
    const int panel = fig.Panel("hues", b);
    fig.out += Formatted(
        "<rect class=\"legend\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fff\" stroke=\"#bbb\"/>\n",
        b.x, b.y, b.width, b.height);
    const double left = b.x + kHuePad;
    double base = b.y + kHuePad + 0.8 * kLabelSize;
    fig.Text(left, base, kLegendText, "where each start went, and in how many iterations", "legend", panel);
    const std::uint64_t cells = static_cast<std::uint64_t>(picture.Grid().width) * picture.Grid().height;
    Style share_style = kLegendText;
    share_style.anchor = Anchor::end;
    for (size_t k = 0; k < h.hues.rows.size(); ++k) {
        base += kHueRow;
        const double top = base - 0.3 * kLabelSize - kRampHeight / 2;
        fig.out += Formatted(
            "<rect class=\"ramp\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"url(#ramp%zu)\" "
            "stroke=\"#888\" stroke-width=\"0.6\"/>\n",
            left, Tenth(top), kRampWidth, kRampHeight, k);
        fig.Text(b.x + h.name_x, base, kLegendText, h.hues.rows[k].text, "legend", panel);
        fig.Text(b.x + h.share_right, base, share_style, ShareText(h.hues.cells[k], cells), "share", panel);
    }
    // The scale under the last ramp.
    const double ramp_bottom = Tenth(base - 0.3 * kLabelSize - kRampHeight / 2) + kRampHeight;
    Style tick_style = kTickStyle;
    tick_style.anchor = Anchor::middle;
    for (const auto& [at, text] : h.ticks) {
        const double x = left + at * kRampWidth;
        fig.out += Formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444\"/>\n", x,
                             ramp_bottom, x, ramp_bottom + 4);
        fig.Text(x, ramp_bottom + 17, tick_style, text, "scale", panel);
    }
    fig.Text(left, ramp_bottom + 17 + kHueRow, kLegendText, "iterations, on a log scale", "caption", panel);
}

// The shade ramps of the hues, a gradient each from one iteration to the top.
std::string Ramps(const HueRows& hues)
{
    std::string out;
    for (size_t k = 0; k < hues.rows.size(); ++k) {
        out += Formatted("<linearGradient id=\"ramp%zu\">", k);
        for (double t : {0.0, 0.5, 1.0})
            out += Formatted("<stop offset=\"%g\" stop-color=\"%s\"/>", t,
                             Colour(RampColour(hues.rows[k].hue, t)).c_str());
        out += "</linearGradient>";
    }
    return out;
}

}  // namespace

bool MapSvg(const MapPicture& picture, std::string& svg, std::string& error, Layout* layout)
{
    const MapGrid& g = picture.Grid();
    const MapFrame frame = FrameOf(g);
    std::string png;
    if (!picture.RasterPng(frame.width, frame.height, png, error))
        return false;

    Figure fig;
    const Style text_style{kTextSize, Font::sans, "#000"};
    const Style title_style{kTitleSize, Font::bold, "#000"};
    const std::string parameters = ParametersText(g.params, g.search, false),
                      window = WindowText(g) + (frame.stretch != 1 ? StretchText(frame.stretch) : "");

    // Across first: the y axis name and tick labels, the map, the legends on
    // its right; the title is wrapped to the width they take.
    View v{g.x[0], g.y[0], g.x[1] - g.x[0], g.y[1] - g.y[0]};
    v.frame.width = frame.width;
    v.frame.height = frame.height;
    const std::vector<Tick> xs = Ticks(v.x0, v.span_x, v.frame.width, true);
    const std::vector<Tick> ys = Ticks(v.y0, v.span_y, v.frame.height, false);
    const double name_width = TextBox(0, 0, kNameStyle, "y").width;
    double left = kMargin + name_width + 8 + WidestText(ys) + 7;
    if (!xs.empty())
        left = std::max(left, kMargin + HalfWidth(xs.front()));
    v.frame.x = std::ceil(left);
    double right = Right(v.frame);
    if (!xs.empty())
        right = std::max(right, v.X(xs.back().value) + HalfWidth(xs.back()));
    // The legends: the hues, then the marks and the boundary.
    HueLegend hues = PlanHues(picture);
    hues.box.x = std::max(Right(v.frame) + kLegendGap, right + 16);
    std::vector<LegendEntry> entries = KnownPointEntries(g.objective);
    entries.push_back(BoundaryEntry(BoundaryInView(v, g.params.Uoo)
                                        ? "boundary of the area, radius Uoo"
                                        : "boundary of the area, radius Uoo: not in the window"));
    Box marks = LegendBox(entries);
    marks.x = hues.box.x;
    const std::string title = Title(g);
    right = std::max(
        {Right(hues.box), Right(marks), kMargin + std::min(TextBox(0, 0, title_style, title).width, kTitleMostWidth),
         kMargin + TextBox(0, 0, text_style, parameters).width, kMargin + TextBox(0, 0, text_style, window).width});
    const double width = std::ceil(right + kMargin);

    // Down: the header, then the map with the legends on its right.
    double y = kMargin + 0.8 * kTitleSize;
    for (const std::string& line : WrapWords(title, width - 2 * kMargin, title_style)) {
        fig.Text(kMargin, y, title_style, line, "title");
        y += kLineStep + 4;
    }
    fig.Text(kMargin, y, text_style, parameters, "parameters");
    y += kLineStep;
    fig.Text(kMargin, y, text_style, window, "window");
    const double map_top = std::ceil(y + 0.25 * kTextSize + 32);
    v.frame.y = map_top;
    hues.box.y = map_top;
    marks.y = Bottom(hues.box) + kBetweenLegends;

    const int map_panel = fig.Panel("map", v.frame);
    Axes(fig, v, xs, ys, false);
    fig.out += Formatted(
        "<image class=\"map\" x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" preserveAspectRatio=\"none\" "
        "image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\" href=\"data:image/png;base64,",
        v.frame.x, v.frame.y, v.frame.width, v.frame.height);
    fig.out += Base64(png);
    fig.out += "\"/>\n";
    fig.out += "<g clip-path=\"url(#map-clip)\">\n";
    Boundary(fig.out, v, g.params.Uoo);
    fig.out += "</g>\n";
    Frame(fig, v, "#888", kMargin);
    Placement place;
    place.panel = v.frame;
    const std::vector<MarkedPoint> landmarks = MarkedPoints(v, g.objective);
    for (const auto& l : landmarks) {
        DrawMark(fig.out, l.mark);
        place.marks.push_back(MarkBox(l.mark));
    }
    for (const auto& l : landmarks)
        if (!l.text.empty())
            Label(fig, place, map_panel, l.mark, l.text);

    DrawHues(fig, picture, hues);
    DrawLegend(fig, marks, entries);

    const double height = CanvasHeight(fig);
    const std::string defs = Formatted(
                                 "<clipPath id=\"map-clip\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                                 "height=\"%.1f\"/></clipPath>",
                                 v.frame.x, v.frame.y, v.frame.width, v.frame.height) +
                             Ramps(hues.hues);
    if (layout != nullptr) {
        *layout = std::move(fig.layout);
        layout->width = width;
        layout->height = height;
    }
    svg = SvgDocument(width, height, defs, fig.out);
    return true;
}
