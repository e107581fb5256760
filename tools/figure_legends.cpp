// Legends: a panel of symbols and their texts, and the symbols of the marks and of the boundary.
#include "figure.h"
#include "objective.h"

#include <algorithm>

// Sizes and draws legends, and makes their entries. LegendBox measures the texts and returns a box
// at (0, 0); the caller places it and hands it to DrawLegend with the same entries, since both
// count on the same font size, padding and row step. Each entry carries a function that draws its
// symbol, so DrawLegend needs to know nothing of marks or boundaries. KnownPointEntries turns a
// function's known points into such entries.
Box LegendBox(const std::vector<LegendEntry>& entries)
{
    const Style legend_style{kLabelSize, Font::sans, "#222"};
    double widest = 0;
    for (const auto& e : entries)
        widest = std::max(widest, TextBox(0, 0, legend_style, e.text).width);
    return Box{0, 0, widest + 2 * kLegendPad + kSymbolWidth,
               2 * kLegendPad + (entries.size() - 1) * kLegendRow + 1.05 * kLabelSize};
}

void DrawLegend(Figure& fig, const Box& legend, const std::vector<LegendEntry>& entries)
{
    const int panel = fig.Panel("legend", legend);
    fig.out += Formatted(
        "<rect class=\"legend\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fff\" stroke=\"#bbb\"/>\n",
        legend.x, legend.y, legend.width, legend.height);
    for (size_t k = 0; k < entries.size(); ++k) {
        // A text's box reaches 0.8 of its size above the baseline, so the first one starts exactly
        // kLegendPad below the top edge; LegendBox's 1.05 * kLabelSize covers the last row down to
        // its descent.
        double base = legend.y + kLegendPad + k * kLegendRow + 0.8 * kLabelSize;
        double x = legend.x + kLegendPad;
        entries[k].symbol(fig.out, x, base - 0.3 * kLabelSize);
        fig.Text(x + kSymbolWidth, base, Style{kLabelSize, Font::sans, "#222"}, entries[k].text, "legend", panel);
    }
}

LegendEntry MarkEntry(Shape shape, const char* colour, std::string text)
{
    // The colour is captured as a pointer, so its string must outlive the entry, as the colour
    // constants do. The centre, x + 11, is also the middle of the 22 pixel line that BoundaryEntry
    // draws.
    return LegendEntry{[=](std::string& out, double x, double mid) {
                           DrawMark(out, Mark{x + kSymbolWidth / 2 - 4, mid, shape, colour});
                       },
                       std::move(text)};
}

LegendEntry BoundaryEntry(std::string text)
{
    return LegendEntry{[](std::string& out, double x, double mid) {
                           out += Formatted(
                               "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                               "stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n",
                               x, mid, x + kSymbolWidth - 8, mid, kAreaColour);
                       },
                       std::move(text)};
}

std::vector<LegendEntry> KnownPointEntries(const TypedObjective* objective)
{
    if (objective == nullptr)
        return {MarkEntry(Shape::dot, kMinimumColour, "minima of Jn, (-1, 1) and (1, 1)"),
                MarkEntry(Shape::diamond, kSaddleColour, "saddle point of Jn, (0, 0)")};
    struct Kind {
        LandmarkKind kind;
        const char* one;
        const char* many;
    };
    const Kind kinds[] = {
        {LandmarkKind::kMinimum, "minimum", "minima"},
        {LandmarkKind::kSaddle, "saddle point", "saddle points"},
        {LandmarkKind::kMaximum, "maximum", "maxima"},
    };
    const std::vector<Landmark> points = KnownPoints(objective);
    const std::string name = FunctionName(objective);
    std::vector<LegendEntry> out;
    // The order of kinds sets the order of the lines, whatever the order of the points. A function
    // without known points passes through with every count at 0 and gets no lines.
    for (const Kind& k : kinds) {
        const Landmark* first = nullptr;
        int count = 0;
        for (const Landmark& l : points)
            if (l.kind == k.kind && count++ == 0)
                first = &l;
        if (count == 0)
            continue;
        // A single point is named with its place, as its label gives it.
        std::string text = std::string(count == 1 ? k.one : k.many) + " of " + name;
        // The place is cut from the label at its first bracket: "minimum (1, 1)" gives ", (1, 1)".
        // A label without one leaves just the kind and the name.
        if (count == 1) {
            const std::string label = first->label;
            const auto at = label.find('(');
            if (at != std::string::npos)
                text += ", " + label.substr(at);
        }
        out.push_back(MarkEntry(ShapeOf(k.kind), ColourOf(k.kind), text));
    }
    return out;
}
