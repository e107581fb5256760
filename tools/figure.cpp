// The SVG document of a figure: its body, its panels, its texts with their boxes, and the parameters its header gives.
#include "figure.h"

#include <algorithm>

namespace {

// Works in one pass over the input, so the ampersands it emits are not escaped again: a<b&c
// becomes a&lt;b&amp;c.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// Only records the box in the layout and draws nothing. The index returned stays valid as long as
// panels are only appended.
int Figure::Panel(const char* name, const Box& box)
{
    layout.panels.push_back(PlacedPanel{name, box});
    return static_cast<int>(layout.panels.size()) - 1;
}

void Figure::Text(double x, double y, const Style& s, const std::string& text, const char* kind, int panel)
{
    // Adjusted before both uses, so that the printed position and the recorded box come from the
    // same numbers.
    x = Tenth(x);
    y = Tenth(y);
    const char* anchor = s.anchor == Anchor::start    ? ""
                         : s.anchor == Anchor::middle ? " text-anchor=\"middle\""
                                                      : " text-anchor=\"end\"";
    // Without xml:space, runs of spaces in monospace text would collapse and columns would lose
    // their alignment.
    const char* font = s.font == Font::bold     ? " font-weight=\"bold\""
                       : s.font == Font::italic ? " font-style=\"italic\""
                       : s.font == Font::mono   ? " font-family=\"monospace\" xml:space=\"preserve\""
                                                : "";
    out += Formatted("<text class=\"%s\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\"%s%s fill=\"%s\">%s</text>\n", kind, x,
                     y, s.size, anchor, font, s.fill, Escape(text).c_str());
    // The layout keeps the text unescaped, and panel is stored unchecked.
    layout.texts.push_back(PlacedText{kind, text, TextBox(x, y, s, text), panel});
}

double Figure::Bottom() const
{
    // Starting from 0 makes an empty figure 0 high. Marks appended straight to the body do not
    // count.
    double bottom = 0;
    // The leading :: is needed, as the member Bottom hides the free function that takes a box.
    for (const auto& t : layout.texts)
        bottom = std::max(bottom, ::Bottom(t.box));
    for (const auto& p : layout.panels)
        bottom = std::max(bottom, ::Bottom(p.box));
    return bottom;
}

std::string ParametersText(const Params& p, Search search, bool with_start)
{
    std::string out = "e = " + Shortest(p.e) + ",  h = " + Shortest(p.h) + ",  Uoo = " + Shortest(p.Uoo);
    if (with_start)
        out += ",  u0 = (" + Shortest(p.u0[0]) + ", " + Shortest(p.u0[1]) + ")";
    return out + (search == Search::dichotomy ? ",  dichotomy search" : ",  golden-section search");
}

// SvgDocument prints sizes with %.0f, which rounds to nearest: 300.2 would become 300 and cut the
// margin, while rounding up first gives 301.
double CanvasHeight(const Figure& fig) { return std::ceil(fig.Bottom() + kMargin); }

// Both defs and body go in unescaped, so they must already be valid markup.
std::string SvgDocument(double width, double height, const std::string& defs, const std::string& body)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += Formatted(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "font-family=\"sans-serif\">\n",
        width, height, width, height);
    out += "<defs>" + defs + "</defs>\n";
    // Comes before the body because SVG paints in document order; later it would cover the figure.
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    out += body;
    out += "</svg>\n";
    return out;
}
