// Legends: a panel of symbols and their texts, and the symbols of the marks and of the boundary.
#include "figure.h"

#include <algorithm>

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
        double base = legend.y + kLegendPad + k * kLegendRow + 0.8 * kLabelSize;
        double x = legend.x + kLegendPad;
        entries[k].symbol(fig.out, x, base - 0.3 * kLabelSize);
        fig.Text(x + kSymbolWidth, base, Style{kLabelSize, Font::sans, "#222"}, entries[k].text, "legend", panel);
    }
}

LegendEntry MarkEntry(Shape shape, const char* colour, std::string text)
{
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
