// The drawing that the figures of both tools share: texts and their boxes,
// views with axes and ticks, marks and their labels, the area's boundary,
// legends and the document. Every text gets a box estimated from its font
// size and its characters; labels go where their boxes meet nothing else.
#include "figure.h"

#include <algorithm>

namespace {

constexpr int kBoundaryCells = 160;  // cells per side of the grid that traces a huge boundary
// The code points of UTF-8 text.
std::vector<unsigned> CodePoints(const std::string& text)
{
    std::vector<unsigned> out;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int more = c < 0x80 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
        unsigned cp = more == 0 ? c : c & (0x3f >> more);
        for (int k = 1; k <= more && i + k < text.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        out.push_back(cp);
        i += more + 1;
    }
    return out;
}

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

// The multiples of step in [lo, lo + span], each written with the digits
// that tell it from its neighbours.
std::vector<Tick> TicksAt(double lo, double span, double step)
{
    double top = std::max(std::fabs(lo), std::fabs(lo + span));
    int digits = static_cast<int>(std::floor(std::log10(top)) - std::floor(std::log10(step))) + 1;
    digits = std::clamp(digits, 1, 17);
    std::vector<Tick> ticks;
    for (double k = std::ceil(lo / step); k * step <= lo + span; ++k) {
        double t = k * step + 0.0;  // no -0
        ticks.push_back(Tick{t, Formatted("%.*g", digits, t)});
    }
    return ticks;
}

// The box of a label of width w for the mark at (x, y): of a ladder of places
// round the mark, beside it and then farther above and below, one that stays
// inside the panel off its edges and meets no mark and no other label, high
// on the ladder and crossing few lines. False when none is free.
bool Place(const Placement& p, double x, double y, double w, Box& chosen)
{
    const double h = 1.05 * kLabelSize, r = 9;
    std::vector<Box> ladder = {{x + r, y - h / 2, w, h}, {x - r - w, y - h / 2, w, h}};
    for (int k = 0; k < 8; ++k) {
        double above = y - r - h - k * (h + 2), below = y + r + k * (h + 2);
        for (double top : {above, below})
            for (double left : {x + 2, x - 2 - w, x - w / 2})
                ladder.push_back(Box{left, top, w, h});
    }
    double best = INFINITY;
    for (size_t i = 0; i < ladder.size(); ++i) {
        const Box& b = ladder[i];
        if (!Within(b, p.panel, 3))
            continue;
        auto meets = [&](const std::vector<Box>& boxes, double gap) {
            return std::any_of(boxes.begin(), boxes.end(), [&](const Box& o) { return Overlap(b, o, gap); });
        };
        if (meets(p.marks, 1) || meets(p.placed, 3))
            continue;
        // A step farther down the ladder costs 1, a line crossed more.
        const Box margin{b.x - 2, b.y - 2, b.width + 4, b.height + 4};
        auto crossed = [&](const std::vector<std::pair<Pixel, Pixel>>& lines) {
            return std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
                Pixel u = line.first, v = line.second;
                return Clip(margin, u, v);
            });
        };
        double score =
            static_cast<double>(i) + 30.0 * crossed(p.segments) + 10.0 * crossed(p.frames) + 4.0 * crossed(p.faint);
        if (score < best) {
            best = score;
            chosen = b;
        }
    }
    return best < INFINITY;
}

}  // namespace

// The advance of a text: each character counts as the widest of its class
// of widths in the sans-serif face (DejaVu Sans here), so that the estimate
// never falls short of the text; a character of no class counts as an em.
double TextWidth(const std::string& text, double size, Font font)
{
    std::vector<unsigned> cps = CodePoints(text);
    if (font == Font::mono)
        return cps.size() * 0.61 * size;
    struct Class {
        double em;
        const char* members;
    };
    static const Class classes[] = {
        {0.28, "ijl"},
        {0.34, " .,:;'!|/IJ"},
        {0.40, "()[]-frt\u00b2\u00b3\u00b9\u2070\u2074\u2075\u2076\u2077\u2078\u2079"},
        {0.56, "csz\"\u207b"},
        {0.64, "abdeghknopquvxy0123456789_*?FLPTY$"},
        {0.72, "ABCEKRSVXZ&"},
        {0.80, "DGHNOQU#"},
        {0.84, "+=<>~\u00b1\u00d7\u2212"},
        {1.00, "mwMW%@"},
    };
    static const std::vector<std::pair<std::vector<unsigned>, double>> table = [] {
        std::vector<std::pair<std::vector<unsigned>, double>> t;
        for (const auto& c : classes)
            t.push_back({CodePoints(c.members), c.em});
        return t;
    }();
    double em = 0;
    for (unsigned c : cps) {
        double w = 1.0;
        for (const auto& [members, width] : table)
            if (std::find(members.begin(), members.end(), c) != members.end()) {
                w = width;
                break;
            }
        em += w;
    }
    return em * size * (font == Font::bold ? 1.25 : 1.0);
}

// The box of a text drawn at (x, baseline y): from the ascent of the capitals
// and brackets to the descent of the letters below the line, and across its
// advance with a little to spare on each side for the strokes of letters such
// as J and y that reach out of it, more on the right of a slanted face.
Box TextBox(double x, double y, const Style& s, const std::string& text)
{
    double w = TextWidth(text, s.size, s.font);
    double left = s.anchor == Anchor::start ? x : s.anchor == Anchor::middle ? x - w / 2 : x - w;
    double before = 0.08 * s.size, after = (s.font == Font::italic ? 0.2 : 0.08) * s.size;
    return Box{left - before, y - 0.8 * s.size, w + before + after, 1.05 * s.size};
}

bool Overlap(const Box& a, const Box& b, double gap)
{
    return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap && a.y < b.y + b.height + gap &&
           b.y < a.y + a.height + gap;
}

bool Within(const Box& inner, const Box& outer, double inset)
{
    return inner.x >= outer.x + inset && inner.y >= outer.y + inset &&
           inner.x + inner.width <= outer.x + outer.width - inset &&
           inner.y + inner.height <= outer.y + outer.height - inset;
}

int Figure::Panel(const char* name, const Box& box)
{
    layout.panels.push_back(PlacedPanel{name, box});
    return static_cast<int>(layout.panels.size()) - 1;
}

void Figure::Text(double x, double y, const Style& s, const std::string& text, const char* kind, int panel)
{
    x = Tenth(x);
    y = Tenth(y);
    const char* anchor = s.anchor == Anchor::start    ? ""
                         : s.anchor == Anchor::middle ? " text-anchor=\"middle\""
                                                      : " text-anchor=\"end\"";
    const char* font = s.font == Font::bold     ? " font-weight=\"bold\""
                       : s.font == Font::italic ? " font-style=\"italic\""
                       : s.font == Font::mono   ? " font-family=\"monospace\" xml:space=\"preserve\""
                                                : "";
    out += Formatted("<text class=\"%s\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\"%s%s fill=\"%s\">%s</text>\n", kind, x,
                     y, s.size, anchor, font, s.fill, Escape(text).c_str());
    layout.texts.push_back(PlacedText{kind, text, TextBox(x, y, s, text), panel});
}

double Figure::Bottom() const
{
    double bottom = 0;
    for (const auto& t : layout.texts)
        bottom = std::max(bottom, ::Bottom(t.box));
    for (const auto& p : layout.panels)
        bottom = std::max(bottom, ::Bottom(p.box));
    return bottom;
}

// Words into lines no wider than width; a word wider than a line is cut.
std::vector<std::string> WrapWords(const std::string& text, double width, const Style& s)
{
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        size_t space = text.find(' ', i);
        std::string word = text.substr(i, space == std::string::npos ? std::string::npos : space - i);
        i = space == std::string::npos ? text.size() : space + 1;
        std::string joined = line.empty() ? word : line + " " + word;
        if (TextWidth(joined, s.size, s.font) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line = word;
        while (TextWidth(line, s.size, s.font) > width && line.size() > 1) {
            size_t cut = line.size() - 1;
            while (cut > 1 && TextWidth(line.substr(0, cut), s.size, s.font) > width)
                --cut;
            lines.push_back(line.substr(0, cut));
            line = line.substr(cut);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// A line of a monospace font cut into pieces of at most columns characters,
// after a comma or an equals sign or before a run of blanks, where one falls
// in the last two thirds of a piece, so that the pieces put together give
// the line back exactly.
std::vector<std::string> WrapColumns(const std::string& text, size_t columns)
{
    columns = std::max<size_t>(columns, 8);
    std::vector<std::string> lines;
    size_t i = 0;
    while (text.size() - i > columns) {
        size_t cut = i + columns;
        for (size_t c = i + columns; c > i + columns / 3; --c) {
            char before = text[c - 1], after = text[c];
            bool blanks = after == ' ' && before != ' ' && c + 1 < text.size() && text[c + 1] == ' ';
            if (before == ',' || before == '=' || blanks) {
                cut = c;
                break;
            }
        }
        lines.push_back(text.substr(i, cut - i));
        i = cut;
    }
    lines.push_back(text.substr(i));
    return lines;
}

std::string ParametersText(const Params& p, Search search, bool with_start)
{
    std::string out = "e = " + Shortest(p.e) + ",  h = " + Shortest(p.h) + ",  Uoo = " + Shortest(p.Uoo);
    if (with_start)
        out += ",  u0 = (" + Shortest(p.u0[0]) + ", " + Shortest(p.u0[1]) + ")";
    return out + (search == Search::dichotomy ? ",  dichotomy search" : ",  golden-section search");
}

bool InView(const View& v, double x, double y)
{
    return x >= v.x0 && x <= v.x0 + v.span_x && y >= v.y0 && y <= v.y0 + v.span_y;
}

bool KeepApart(double apart, const std::string& a, const std::string& b)
{
    return apart >= (TextBox(0, 0, kTickStyle, a).width + TextBox(0, 0, kTickStyle, b).width) / 2 + 12;
}

std::vector<Tick> Ticks(double lo, double span, double side, bool along_x)
{
    double raw = span / 10;
    double unit = std::pow(10.0, std::floor(std::log10(raw)));
    int mantissa = raw <= unit ? 1 : raw <= 2 * unit ? 2 : raw <= 5 * unit ? 5 : 10;
    for (;;) {
        double step = mantissa * unit;
        std::vector<Tick> ticks = TicksAt(lo, span, step);
        double apart = step / span * side;
        bool fits = true;
        for (size_t k = 0; k + 1 < ticks.size() && fits; ++k)
            fits = along_x ? KeepApart(apart, ticks[k].text, ticks[k + 1].text) : apart >= 1.05 * kTickSize + 6;
        if (fits || ticks.size() <= 1)
            return ticks;
        if (mantissa == 5) {
            mantissa = 1;
            unit *= 10;
        } else {
            mantissa = mantissa == 1 ? 2 : 5;
        }
    }
}

double WidestText(const std::vector<Tick>& ticks)
{
    double w = 0;
    for (const auto& t : ticks)
        w = std::max(w, TextBox(0, 0, kTickStyle, t.text).width);
    return w;
}

double HalfWidth(const Tick& t) { return TextBox(0, 0, kTickStyle, t.text).width / 2; }

void Axes(Figure& fig, const View& v, const std::vector<Tick>& xs, const std::vector<Tick>& ys, bool labels_right)
{
    const Box& f = v.frame;
    fig.out += "<g class=\"grid\" stroke=\"#e2e2e2\" stroke-width=\"0.6\">\n";
    for (const auto& t : xs)
        fig.out += Formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", v.X(t.value), f.y,
                             v.X(t.value), Bottom(f) + 4);
    for (const auto& t : ys)
        fig.out += Formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", labels_right ? f.x : f.x - 4,
                             v.Y(t.value), labels_right ? Right(f) + 4 : Right(f), v.Y(t.value));
    fig.out += "</g>\n";
    Style below = kTickStyle;
    below.anchor = Anchor::middle;
    for (const auto& t : xs)
        fig.Text(v.X(t.value), Bottom(f) + 18, below, t.text, "x-tick");
    Style side = kTickStyle;
    side.anchor = labels_right ? Anchor::start : Anchor::end;
    for (const auto& t : ys)
        fig.Text(labels_right ? Right(f) + 7 : f.x - 7, v.Y(t.value) + 0.35 * kTickSize, side, t.text, "y-tick");
}

void Frame(Figure& fig, const View& v, const char* stroke, double name_x)
{
    const Box& f = v.frame;
    fig.out += Formatted(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"%s\" "
        "stroke-width=\"1.2\"/>\n",
        f.x, f.y, f.width, f.height, stroke);
    Style below = kNameStyle;
    below.anchor = Anchor::middle;
    fig.Text(f.x + f.width / 2, Bottom(f) + 40, below, "x", "axis-name");
    fig.Text(name_x, f.y + f.height / 2, kNameStyle, "y", "axis-name");
}

// The part of the segment from p to q inside box, by Liang and Barsky's
// clipping; false when the segment misses the box.
bool Clip(const Box& box, Pixel& p, Pixel& q)
{
    double t0 = 0, t1 = 1, dx = q.x - p.x, dy = q.y - p.y;
    const double edge[4][2] = {{-dx, p.x - box.x}, {dx, Right(box) - p.x}, {-dy, p.y - box.y}, {dy, Bottom(box) - p.y}};
    for (const auto& e : edge) {
        if (e[0] == 0) {
            if (e[1] < 0)
                return false;
            continue;
        }
        double t = e[1] / e[0];
        if (e[0] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    Pixel from{p.x + t0 * dx, p.y + t0 * dy}, to{p.x + t1 * dx, p.y + t1 * dy};
    p = from;
    q = to;
    return true;
}

std::vector<Landmark> Landmarks(const View& v)
{
    std::vector<Landmark> out;
    const Mark left{v.X(-1), v.Y(1), Shape::dot, kMinimumColour}, right{v.X(1), v.Y(1), Shape::dot, kMinimumColour};
    const bool both = InView(v, -1, 1) && InView(v, 1, 1);
    if (both && std::hypot(left.x - right.x, left.y - right.y) < 14) {
        out.push_back({left, "minima (\u00b11, 1)"});
        out.push_back({right, ""});
    } else {
        if (InView(v, -1, 1))
            out.push_back({left, "minimum (-1, 1)"});
        if (InView(v, 1, 1))
            out.push_back({right, "minimum (1, 1)"});
    }
    if (InView(v, 0, 0))
        out.push_back({Mark{v.X(0), v.Y(0), Shape::diamond, kSaddleColour}, "saddle (0, 0)"});
    return out;
}

void DrawMark(std::string& out, const Mark& m)
{
    if (m.shape == Shape::dot)
        out += Formatted("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\" stroke=\"#fff\" stroke-width=\"1.5\"/>\n",
                         m.x, m.y, m.colour);
    else
        out += Formatted("<path d=\"M%.1f %.1fl6 6l-6 6l-6 -6z\" fill=\"%s\" stroke=\"#fff\" stroke-width=\"1.5\"/>\n",
                         m.x, m.y - 6, m.colour);
}

Box MarkBox(const Mark& m) { return Box{m.x - 7, m.y - 7, 14, 14}; }

// A label on a white ground, so that lines under it do not hide it, with a
// thin line to its mark when it could not go right beside it.
void Label(Figure& fig, Placement& p, int panel, const Mark& m, const std::string& text)
{
    const Style s{kLabelSize, Font::sans, m.colour};
    const Box own = TextBox(0, 0, s, text);
    Box b;
    if (!Place(p, m.x, m.y, own.width, b))
        return;
    p.placed.push_back(b);
    // The nearest point of the box to the mark.
    double nx = std::clamp(m.x, b.x, Right(b)), ny = std::clamp(m.y, b.y, Bottom(b));
    double gap = std::hypot(nx - m.x, ny - m.y);
    if (gap > 12)
        fig.out +=
            Formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"0.8\"/>\n",
                      m.x + (nx - m.x) * 7 / gap, m.y + (ny - m.y) * 7 / gap, nx, ny, m.colour);
    fig.out += Formatted(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"2\" fill=\"#fff\" "
        "fill-opacity=\"0.85\"/>\n",
        b.x, b.y, b.width, b.height);
    fig.Text(b.x - own.x, b.y - own.y, s, text, "label", panel);
}

std::string Isoline(const Grid& g, const View& v, double level)
{
    std::string d;
    const int n = g.cells;
    const double step_x = v.span_x / n, step_y = v.span_y / n;
    auto at = [&](int i, int j) { return g.f[static_cast<size_t>(j) * (n + 1) + i]; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // corners counter-clockwise from the lower left
            double c[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            const double cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
            double px[4], py[4];
            int crossed = 0;
            for (int s = 0; s < 4; ++s) {
                double p = c[s], q = c[(s + 1) % 4];
                if ((p < level) != (q < level)) {
                    double w = std::isfinite(q - p) ? (level - p) / (q - p) : 0.5;
                    px[crossed] = v.x0 + (i + cx[s] + w * (cx[(s + 1) % 4] - cx[s])) * step_x;
                    py[crossed] = v.y0 + (j + cy[s] + w * (cy[(s + 1) % 4] - cy[s])) * step_y;
                    ++crossed;
                }
            }
            for (int s = 0; s + 1 < crossed; s += 2)
                d += Formatted("M%.1f %.1fL%.1f %.1f", v.X(px[s]), v.Y(py[s]), v.X(px[s + 1]), v.Y(py[s + 1]));
        }
    return d;
}

// It shows when it is at least a pixel wide, and Uoo lies between the
// distances of the view's nearest and farthest points from the origin.
bool BoundaryInView(const View& v, double Uoo)
{
    if (!(std::min(Uoo / v.span_x * v.frame.width, Uoo / v.span_y * v.frame.height) >= 1))
        return false;
    const double x1 = v.x0 + v.span_x, y1 = v.y0 + v.span_y;
    double nx = std::clamp(0.0, v.x0, x1), ny = std::clamp(0.0, v.y0, y1);
    double fx = std::max(std::fabs(v.x0), std::fabs(x1)), fy = std::max(std::fabs(v.y0), std::fabs(y1));
    return Uoo >= std::hypot(nx, ny) && Uoo <= std::hypot(fx, fy);
}

// A circle while its radius on the canvas is moderate (an ellipse where the
// view's scales differ across and up), else the line where the distance
// from the origin equals Uoo.
void Boundary(std::string& out, const View& v, double Uoo)
{
    if (!BoundaryInView(v, Uoo))
        return;
    const char* style = "fill=\"none\" stroke=\"#27ae60\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"";
    const double rx = Uoo / v.span_x * v.frame.width, ry = Uoo / v.span_y * v.frame.height;
    if (std::max(rx, ry) < 1e5) {
        if (Tenth(rx) == Tenth(ry))
            out += Formatted("<circle class=\"area\" cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" %s/>\n", v.X(0), v.Y(0), rx,
                             style);
        else
            out += Formatted("<ellipse class=\"area\" cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" %s/>\n", v.X(0),
                             v.Y(0), rx, ry, style);
        return;
    }
    Grid g = Sample(v, kBoundaryCells, [&](double x, double y) { return std::hypot(x, y) - Uoo; });
    out += Formatted("<path class=\"area\" %s d=\"%s\"/>\n", style, Isoline(g, v, 0).c_str());
}

std::string PowerOfTen(int k)
{
    static const char* const digits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string exponent;
    for (int m = std::abs(k); m > 0 || exponent.empty(); m /= 10)
        exponent = digits[m % 10] + exponent;
    return "10" + std::string(k < 0 ? "⁻" : "") + exponent;
}

std::vector<int> Decades(double lo, double hi, double width)
{
    int first = static_cast<int>(std::ceil(lo)), last = static_cast<int>(std::floor(hi));
    for (int n = 1;; n = n < 2 ? 2 : n < 5 ? 5 : n * 2) {
        std::vector<int> ks;
        for (int k = first; k <= last; ++k)
            if (k % n == 0)
                ks.push_back(k);
        double apart = n * width / (hi - lo);
        bool fits = true;
        for (size_t i = 0; i + 1 < ks.size(); ++i)
            fits = fits && KeepApart(apart, PowerOfTen(ks[i]), PowerOfTen(ks[i + 1]));
        if (fits || ks.size() <= 1)
            return ks;
    }
}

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

double CanvasHeight(const Figure& fig) { return std::ceil(fig.Bottom() + kMargin); }

std::string SvgDocument(double width, double height, const std::string& defs, const std::string& body)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += Formatted(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "font-family=\"sans-serif\">\n",
        width, height, width, height);
    out += "<defs>" + defs + "</defs>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    out += body;
    out += "</svg>\n";
    return out;
}
