// The picture of a recorded descent: the whole path over contour lines of Jn
// on a logarithmic ladder of levels, a close-up panel of the path after its
// first step when the whole view is too coarse for its zig-zag, a legend, a
// colour bar of the levels, and a header with the parameters, the result line
// and how the run ended. Every text gets a box estimated from its font size
// and its characters; labels go where their boxes meet nothing else.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "main_module.h"
#include "plot.h"

namespace {

constexpr double kMargin = 20;       // free border of the canvas
constexpr double kMainAlone = 760;   // side of the main panel when there is no close-up
constexpr double kMainBeside = 600;  // and beside a close-up
constexpr double kCloseSide = 380;   // side of the close-up
constexpr double kPanelGap = 56;     // between the two panels, crossed by the lines that join them
constexpr int kGrid = 160;           // cells per side of a contour grid
constexpr size_t kKeepAll = 5000;    // paths up to this many points keep every vertex

// Font sizes, in pixels.
constexpr double kTitleSize = 18, kTextSize = 14, kTickSize = 12, kLabelSize = 13, kNameSize = 14;
constexpr double kLineStep = 20;  // baseline to baseline in the header

const char* const kStartColour = "#1e8449";
const char* const kEndColour = "#c0392b";
const char* const kMinimumColour = "#2c3e50";
const char* const kSaddleColour = "#7f8c8d";
const char* const kAreaColour = "#27ae60";
const char* const kCloseColour = "#8e44ad";  // the close-up's frame, its region in the main panel, the lines between

// ---- Texts and their boxes

enum class Font { sans, bold, italic, mono };
enum class Anchor { start, middle, end };

struct Style {
    double size;
    Font font;
    const char* fill;
    Anchor anchor = Anchor::start;
};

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

bool Overlap(const Box& a, const Box& b, double gap = 0)
{
    return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap && a.y < b.y + b.height + gap &&
           b.y < a.y + a.height + gap;
}

bool Within(const Box& inner, const Box& outer, double inset = 0)
{
    return inner.x >= outer.x + inset && inner.y >= outer.y + inset &&
           inner.x + inner.width <= outer.x + outer.width - inset &&
           inner.y + inner.height <= outer.y + outer.height - inset;
}

double Right(const Box& b) { return b.x + b.width; }
double Bottom(const Box& b) { return b.y + b.height; }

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

// Coordinates as the file writes them, so that the boxes are those of the file.
double Tenth(double v) { return std::round(v * 10) / 10; }

// The SVG body and what it placed.
struct Figure {
    std::string out;
    Layout layout;

    int Panel(const char* name, const Box& box)
    {
        layout.panels.push_back(PlacedPanel{name, box});
        return static_cast<int>(layout.panels.size()) - 1;
    }

    void Text(double x, double y, const Style& s, const std::string& text, const char* kind, int panel = -1)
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
        out += Formatted("<text class=\"%s\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\"%s%s fill=\"%s\">%s</text>\n", kind,
                         x, y, s.size, anchor, font, s.fill, Escape(text).c_str());
        layout.texts.push_back(PlacedText{kind, text, TextBox(x, y, s, text), panel});
    }
};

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

// ---- Views, ticks and levels

// A square window of the plane (x0, y0, span) drawn in a square frame of the canvas.
struct View {
    double x0, y0, span;
    Box frame{0, 0, 0, 0};
    double X(double x) const { return frame.x + (x - x0) / span * frame.width; }
    double Y(double y) const { return frame.y + frame.height - (y - y0) / span * frame.height; }
};

// The rows from first on (and the minima and the saddle point, when with_points),
// with a margin, at one scale in x and y, no narrower than least.
View ViewOf(const Trace& trace, size_t first, bool with_points, double least)
{
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    auto take = [&](double x, double y) {
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y);
        hi[1] = std::max(hi[1], y);
    };
    if (with_points) {
        take(-1, 1);
        take(1, 1);
        take(0, 0);
    }
    for (size_t k = first; k < trace.rows.size(); ++k)
        take(trace.rows[k].x, trace.rows[k].y);
    double span = std::max({hi[0] - lo[0], hi[1] - lo[1], least}) * 1.15;
    return View{(lo[0] + hi[0] - span) / 2, (lo[1] + hi[1] - span) / 2, span};
}

struct Tick {
    double value;
    std::string text;
};

const Style kTickStyle{kTickSize, Font::sans, "#444"};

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

// Whether two labels of the tick font centred apart pixels from each other
// along a line keep a gap between them.
bool KeepApart(double apart, const std::string& a, const std::string& b)
{
    return apart >= (TextBox(0, 0, kTickStyle, a).width + TextBox(0, 0, kTickStyle, b).width) / 2 + 12;
}

// Ticks at a round step, 1, 2 or 5 times a power of ten: the finest at which
// neighbouring labels keep a gap, along x by their widths, along y by their height.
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

// Values of a function on the corners of a grid over the view.
struct Grid {
    std::vector<double> f;
    double low = INFINITY, top = 0;  // least and greatest finite value
};

template <class F>
Grid Sample(const View& v, F value)
{
    Grid g;
    g.f.resize((kGrid + 1) * (kGrid + 1));
    double step = v.span / kGrid;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            double f = value(v.x0 + i * step, v.y0 + j * step);
            g.f[j * (kGrid + 1) + i] = f;
            if (std::isfinite(f)) {
                g.low = std::min(g.low, f);
                g.top = std::max(g.top, f);
            }
        }
    return g;
}

// The line where the grid's function crosses level, by marching squares, as path data.
std::string Isoline(const Grid& g, const View& v, double level)
{
    std::string d;
    double step = v.span / kGrid;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            // corners counter-clockwise from the lower left
            double c[4] = {g.f[j * (kGrid + 1) + i], g.f[j * (kGrid + 1) + i + 1], g.f[(j + 1) * (kGrid + 1) + i + 1],
                           g.f[(j + 1) * (kGrid + 1) + i]};
            const double cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
            double px[4], py[4];
            int n = 0;
            for (int s = 0; s < 4; ++s) {
                double p = c[s], q = c[(s + 1) % 4];
                if ((p < level) != (q < level)) {
                    double w = std::isfinite(q - p) ? (level - p) / (q - p) : 0.5;
                    px[n] = v.x0 + (i + cx[s] + w * (cx[(s + 1) % 4] - cx[s])) * step;
                    py[n] = v.y0 + (j + cy[s] + w * (cy[(s + 1) % 4] - cy[s])) * step;
                    ++n;
                }
            }
            for (int s = 0; s + 1 < n; s += 2)
                d += Formatted("M%.1f %.1fL%.1f %.1f", v.X(px[s]), v.Y(py[s]), v.X(px[s + 1]), v.Y(py[s + 1]));
        }
    return d;
}

// Levels 10^(k / per_decade) for k from first to last: evenly spaced in
// log10 Jn, since the valley is deep and the walls are steep.
struct Levels {
    int per_decade, first, last;
};

Levels LevelsOf(const Grid& g, int per_decade)
{
    double floor_level = std::max({g.low, g.top * 1e-9, 1e-12});
    return Levels{per_decade, static_cast<int>(std::ceil(per_decade * std::log10(floor_level))),
                  static_cast<int>(std::floor(per_decade * std::log10(g.top)))};
}

// One colour for each value of log10 Jn in [lo, hi], the same in both
// panels and the colour bar: blue in the deep valley, red on the walls.
struct ColourScale {
    double lo, hi;
    int Red(double t) const { return static_cast<int>(40 + 200 * t); }
    int Green(double t) const { return static_cast<int>(90 + 60 * (1 - t)); }
    int Blue(double t) const { return static_cast<int>(200 - 150 * t); }
    std::string At(double log_level) const
    {
        double t = std::clamp((log_level - lo) / (hi - lo), 0.0, 1.0);
        return Formatted("rgb(%d,%d,%d)", Red(t), Green(t), Blue(t));
    }
};

void Contours(std::string& out, const Grid& g, const View& v, const Levels& levels, const ColourScale& colours)
{
    out += "<g class=\"contours\" fill=\"none\" stroke-width=\"0.8\">\n";
    for (int k = levels.first; k <= levels.last; ++k) {
        double log_level = double(k) / levels.per_decade;
        std::string d = Isoline(g, v, std::pow(10.0, log_level));
        if (!d.empty())
            out += Formatted("<path stroke=\"%s\" data-level=\"%g\" d=\"%s\"/>\n", colours.At(log_level).c_str(),
                             std::pow(10.0, log_level), d.c_str());
    }
    out += "</g>\n";
}

// Grid lines at the ticks, and the ticks' labels: below the frame, and to the
// left of it or, with labels_right, to its right.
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

// ---- The path, the marks and their labels

struct Pixel {
    double x, y;
};

// The path's vertices on the canvas: every one while the file stays small.
// A longer path keeps a vertex only where it lies at least a pixel from the
// last one kept, so its size follows the length of the path on the picture,
// not the iterations.
std::vector<Pixel> PathPixels(const View& v, const Trace& trace, size_t first)
{
    std::vector<Pixel> out;
    const bool thin = trace.rows.size() > kKeepAll;
    for (size_t k = first; k < trace.rows.size(); ++k) {
        Pixel p{Tenth(v.X(trace.rows[k].x)), Tenth(v.Y(trace.rows[k].y))};
        bool final_point = k + 1 == trace.rows.size();
        if (thin && !out.empty() && !final_point && std::hypot(p.x - out.back().x, p.y - out.back().y) < 1)
            continue;
        out.push_back(p);
    }
    return out;
}

void Polyline(std::string& out, const std::vector<Pixel>& points, const char* name)
{
    out += Formatted(
        "<polyline class=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\" "
        "marker-start=\"url(#dot)\" marker-mid=\"url(#dot)\" marker-end=\"url(#dot)\" points=\"",
        name, kEndColour);
    for (size_t k = 0; k < points.size(); ++k)
        out += Formatted(k > 0 ? " %.1f,%.1f" : "%.1f,%.1f", points[k].x, points[k].y);
    out += "\"/>\n";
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

enum class Shape { dot, diamond };

// A point of the plane marked in a panel.
struct Mark {
    double x, y;  // on the canvas
    Shape shape;
    const char* colour;
};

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

// What the labels of one panel must keep clear of, and what they had better keep clear of.
struct Placement {
    Box panel{0, 0, 0, 0};
    std::vector<Box> marks;                         // never covered
    std::vector<std::pair<Pixel, Pixel>> segments;  // the path: crossed as seldom as can be
    std::vector<std::pair<Pixel, Pixel>> frames;    // the close-up's region: crossed when it keeps a label near
    std::vector<std::pair<Pixel, Pixel>> faint;     // thin lines: crossed when it keeps a label near its mark
    std::vector<Box> placed;                        // the labels so far
};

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

bool InView(const View& v, double x, double y)
{
    return x >= v.x0 && x <= v.x0 + v.span && y >= v.y0 && y <= v.y0 + v.span;
}

// Whether the boundary of the definitions area, the circle of radius Uoo
// round the origin, shows in the view: it is at least a pixel wide, and Uoo
// lies between the distances of the view's nearest and farthest points from
// the origin.
bool BoundaryInView(const View& v, double Uoo)
{
    if (!(Uoo / v.span * v.frame.width >= 1))
        return false;
    double nx = std::clamp(0.0, v.x0, v.x0 + v.span), ny = std::clamp(0.0, v.y0, v.y0 + v.span);
    double fx = std::max(std::fabs(v.x0), std::fabs(v.x0 + v.span)),
           fy = std::max(std::fabs(v.y0), std::fabs(v.y0 + v.span));
    return Uoo >= std::hypot(nx, ny) && Uoo <= std::hypot(fx, fy);
}

// The boundary where it enters the view: a circle while its radius on the
// canvas is moderate, else the line where the distance from the origin
// equals Uoo.
void Boundary(std::string& out, const View& v, double Uoo)
{
    if (!BoundaryInView(v, Uoo))
        return;
    const char* style = "fill=\"none\" stroke=\"#27ae60\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"";
    double r = Uoo / v.span * v.frame.width;
    if (r < 1e5) {
        out += Formatted("<circle class=\"area\" cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" %s/>\n", v.X(0), v.Y(0), r, style);
        return;
    }
    Grid g = Sample(v, [&](double x, double y) { return std::hypot(x, y) - Uoo; });
    out += Formatted("<path class=\"area\" %s d=\"%s\"/>\n", style, Isoline(g, v, 0).c_str());
}

// "10⁻⁶": a power of ten with its exponent raised.
std::string PowerOfTen(int k)
{
    static const char* const digits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string exponent;
    for (int m = std::abs(k); m > 0 || exponent.empty(); m /= 10)
        exponent = digits[m % 10] + exponent;
    return "10" + std::string(k < 0 ? "⁻" : "") + exponent;
}

// The decades of the colour bar that get a label: every n-th, the least n at
// which the labels keep a gap.
std::vector<int> Decades(const ColourScale& c, double width)
{
    int first = static_cast<int>(std::ceil(c.lo)), last = static_cast<int>(std::floor(c.hi));
    for (int n = 1;; n = n < 2 ? 2 : n < 5 ? 5 : n * 2) {
        std::vector<int> ks;
        for (int k = first; k <= last; ++k)
            if (k % n == 0)
                ks.push_back(k);
        double apart = n * width / (c.hi - c.lo);
        bool fits = true;
        for (size_t i = 0; i + 1 < ks.size(); ++i)
            fits = fits && KeepApart(apart, PowerOfTen(ks[i]), PowerOfTen(ks[i + 1]));
        if (fits || ks.size() <= 1)
            return ks;
    }
}

// What the legend draws before each of its texts.
enum class Symbol { start, end, minimum, saddle, boundary, path, region };

struct Entry {
    Symbol symbol;
    std::string text;
};

// What the picture shows and where it goes across the canvas, all settled
// before anything is drawn: the canvas is as wide as the panels with their
// tick labels and the legend, and the header is wrapped to that width.
struct Plan {
    View whole, close{0, 0, 0};
    bool has_close = false;
    Grid whole_grid, close_grid;
    Levels whole_levels{2, 0, -1}, close_levels{4, 0, -1};
    ColourScale colours{0, 1};
    std::vector<Tick> whole_x, whole_y, close_x, close_y;
    std::vector<Entry> entries;
    Box legend{0, 0, 0, 0};
    double width = 0;
};

constexpr double kLegendPad = 10, kLegendRow = 22, kSymbolWidth = 30;
const Style kNameStyle{kNameSize, Font::italic, "#222"};

// The header's lines that do not wrap.
std::string Title() { return "Steepest descent on Jn = (y - x\u00b2)\u00b2 + (1 - x\u00b2)\u00b2"; }

std::string Parameters(const Params& o)
{
    return Formatted("e = %g,  h = %g,  Uoo = %g,  u0 = (%g, %g)", o.e, o.h, o.Uoo, o.u0[0], o.u0[1]);
}

Plan PlanOf(const Trace& trace)
{
    Plan plan;
    const Params& o = trace.run.p;
    // The close-up is the path after its first step, when that part is small
    // in the whole view.
    plan.whole = ViewOf(trace, 0, true, 1.0);
    if (trace.rows.size() >= 4) {
        plan.close = ViewOf(trace, 1, false, plan.whole.span * 1e-12);
        plan.has_close = plan.close.span <= plan.whole.span / 4;
    }
    View& whole = plan.whole;
    View& close = plan.close;
    const double side = plan.has_close ? kMainBeside : kMainAlone;
    whole.frame.width = whole.frame.height = side;
    close.frame.width = close.frame.height = kCloseSide;

    // One colour scale over the levels of both panels.
    plan.whole_grid = Sample(whole, JnAt);
    plan.whole_levels = LevelsOf(plan.whole_grid, 2);
    plan.colours = ColourScale{double(plan.whole_levels.first) / 2, double(plan.whole_levels.last) / 2};
    if (plan.has_close) {
        plan.close_grid = Sample(close, JnAt);
        plan.close_levels = LevelsOf(plan.close_grid, 4);
        if (plan.close_levels.first <= plan.close_levels.last) {
            plan.colours.lo = std::min(plan.colours.lo, double(plan.close_levels.first) / 4);
            plan.colours.hi = std::max(plan.colours.hi, double(plan.close_levels.last) / 4);
        }
    }
    if (!(plan.colours.hi - plan.colours.lo > 1e-9)) {
        plan.colours.lo -= 0.5;
        plan.colours.hi += 0.5;
    }

    // Across: the y axis name and tick labels, the main panel, then the
    // close-up with its tick labels on its right, or the legend.
    plan.whole_x = Ticks(whole.x0, whole.span, side, true);
    plan.whole_y = Ticks(whole.y0, whole.span, side, false);
    const double name_width = TextBox(0, 0, kNameStyle, "y").width;
    whole.frame.x = kMargin + name_width + 8 + WidestText(plan.whole_y) + 7;
    auto half = [](const Tick& t) { return TextBox(0, 0, kTickStyle, t.text).width / 2; };
    if (!plan.whole_x.empty())
        whole.frame.x = std::max(whole.frame.x, kMargin + half(plan.whole_x.front()));
    double right = Right(whole.frame);
    if (!plan.whole_x.empty())
        right = std::max(right, whole.X(plan.whole_x.back().value) + half(plan.whole_x.back()));
    if (plan.has_close) {
        plan.close_x = Ticks(close.x0, close.span, kCloseSide, true);
        plan.close_y = Ticks(close.y0, close.span, kCloseSide, false);
        close.frame.x = Right(whole.frame) + kPanelGap;
        right = std::max(right, Right(close.frame) + 7 + WidestText(plan.close_y) + 8 + name_width);
        if (!plan.close_x.empty())
            right = std::max(right, close.X(plan.close_x.back().value) + half(plan.close_x.back()));
    }

    const bool boundary_seen = BoundaryInView(whole, o.Uoo) || (plan.has_close && BoundaryInView(close, o.Uoo));
    plan.entries = {
        {Symbol::start, "start, the original point u0"},
        {Symbol::end,
         trace.run.end == Ending::stopped ? "last point the descent reached" : "end, the point the descent returned"},
        {Symbol::minimum, "minima of Jn, (-1, 1) and (1, 1)"},
        {Symbol::saddle, "saddle point of Jn, (0, 0)"},
        {Symbol::boundary,
         boundary_seen ? "boundary of the area, radius Uoo" : "boundary of the area, radius Uoo: not in view"},
        {Symbol::path, "path, a dot at each point reached"},
    };
    if (plan.has_close)
        plan.entries.push_back({Symbol::region, "region shown in the close-up"});
    const Style legend_style{kLabelSize, Font::sans, "#222"};
    double widest = 0;
    for (const auto& e : plan.entries)
        widest = std::max(widest, TextBox(0, 0, legend_style, e.text).width);
    plan.legend =
        Box{plan.has_close ? close.frame.x : Right(whole.frame) + 36, 0, widest + 2 * kLegendPad + kSymbolWidth,
            2 * kLegendPad + (plan.entries.size() - 1) * kLegendRow + 1.05 * kLabelSize};
    right = std::max(right, Right(plan.legend));

    right = std::max({right, kMargin + TextBox(0, 0, Style{kTitleSize, Font::bold, "#000"}, Title()).width,
                      kMargin + TextBox(0, 0, Style{kTextSize, Font::sans, "#000"}, Parameters(o)).width});
    plan.width = std::ceil(right + kMargin);
    return plan;
}

// The title, the parameters, the result line as the program prints it (cut
// into pieces when it is wider than the canvas) and how the run ended, cut
// into lines. Returns the baseline of the last line.
double Header(Figure& fig, const Trace& trace, const Plan& plan)
{
    const Style text_style{kTextSize, Font::sans, "#000"};
    double y = kMargin + 0.8 * kTitleSize;
    fig.Text(kMargin, y, Style{kTitleSize, Font::bold, "#000"}, Title(), "title");
    y += kLineStep + 4;
    fig.Text(kMargin, y, text_style, Parameters(trace.run.p), "parameters");
    if (trace.run.end != Ending::stopped) {
        // A stopped run prints no result line.
        const std::string prints = "descent prints:";
        y += kLineStep;
        fig.Text(kMargin, y, text_style, prints, "caption");
        const Style mono{kTextSize, Font::mono, "#000"};
        const double left = kMargin + TextWidth(prints, kTextSize, Font::sans) + 8;
        const auto columns = static_cast<size_t>((plan.width - kMargin - left) / (0.61 * kTextSize));
        std::vector<std::string> pieces = WrapColumns(ResultLine(trace), columns);
        for (size_t k = 0; k < pieces.size(); ++k) {
            y += k > 0 ? kLineStep : 0;
            fig.Text(left, y, mono, pieces[k], "result");
        }
    }
    const Ending end = trace.run.end;
    const char* colour = end == Ending::converged                           ? "#1e8449"
                         : end == Ending::left_area || end == Ending::cycle ? "#a04000"
                                                                            : "#c0392b";
    const Style ending_style{kTextSize, Font::sans, colour};
    for (const auto& line : WrapWords(EndingText(trace), plan.width - 2 * kMargin, ending_style)) {
        y += kLineStep;
        fig.Text(kMargin, y, ending_style, line, "ending");
    }
    return y;
}

// The frame of a panel and the names of its axes; the y name goes at name_x.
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

// The main panel: contours, the boundary, the whole path, the close-up's
// region joined to the close-up, and the labelled marks.
void MainPanel(Figure& fig, const Trace& trace, const Plan& plan, int panel)
{
    const View& v = plan.whole;
    const Box& f = v.frame;
    const Params& o = trace.run.p;
    Axes(fig, v, plan.whole_x, plan.whole_y, false);
    fig.out += "<g clip-path=\"url(#main-clip)\">\n";
    Contours(fig.out, plan.whole_grid, v, plan.whole_levels, plan.colours);
    Boundary(fig.out, v, o.Uoo);
    std::vector<Pixel> path = PathPixels(v, trace, 0);
    Polyline(fig.out, path, "path");
    fig.out += "</g>\n";
    Frame(fig, v, "#888", kMargin);

    Placement place;
    place.panel = f;
    for (size_t k = 0; k + 1 < path.size(); ++k)
        place.segments.push_back({path[k], path[k + 1]});

    if (plan.has_close) {
        // The region at least a few pixels wide, and lines from its corners
        // to the close-up's.
        const View& c = plan.close;
        double x0 = v.X(c.x0), x1 = v.X(c.x0 + c.span), y0 = v.Y(c.y0 + c.span), y1 = v.Y(c.y0);
        double grow = std::max(0.0, 8 - (x1 - x0)) / 2;
        Box region{x0 - grow, y0 - grow, x1 - x0 + 2 * grow, y1 - y0 + 2 * grow};
        const Box& to = c.frame;
        fig.out += Formatted(
            "<g class=\"close-up-region\" stroke=\"%s\" fill=\"none\"><rect x=\"%.1f\" y=\"%.1f\" "
            "width=\"%.1f\" height=\"%.1f\" stroke-width=\"1.2\"/>\n"
            "<path d=\"M%.1f %.1fL%.1f %.1fM%.1f %.1fL%.1f %.1f\" stroke-width=\"0.8\" "
            "stroke-opacity=\"0.7\" stroke-dasharray=\"4 3\"/></g>\n",
            kCloseColour, region.x, region.y, region.width, region.height, Right(region), region.y, to.x, to.y,
            Right(region), Bottom(region), to.x, Bottom(to));
        Pixel corners[4] = {{region.x, region.y},
                            {Right(region), region.y},
                            {Right(region), Bottom(region)},
                            {region.x, Bottom(region)}};
        for (int k = 0; k < 4; ++k)
            place.frames.push_back({corners[k], corners[(k + 1) % 4]});
        Pixel joins[2][2] = {{corners[1], {to.x, to.y}}, {corners[2], {to.x, Bottom(to)}}};
        for (auto& j : joins)
            if (Clip(f, j[0], j[1]))
                place.faint.push_back({j[0], j[1]});
    }

    const TraceRow& start = trace.rows.front();
    Mark start_mark{v.X(start.x), v.Y(start.y), Shape::dot, kStartColour};
    Mark end_mark{v.X(trace.end[0]), v.Y(trace.end[1]), Shape::dot, kEndColour};
    Mark left_min{v.X(-1), v.Y(1), Shape::dot, kMinimumColour};
    Mark right_min{v.X(1), v.Y(1), Shape::dot, kMinimumColour};
    Mark saddle{v.X(0), v.Y(0), Shape::diamond, kSaddleColour};
    for (const Mark* m : {&left_min, &right_min, &saddle, &start_mark, &end_mark}) {
        DrawMark(fig.out, *m);
        place.marks.push_back(MarkBox(*m));
    }
    // The end and the start first: they must find room.
    const char* end_word = trace.run.end == Ending::stopped ? "last point" : "end";
    Label(fig, place, panel, end_mark,
          Formatted("%s (%g, %g) after %s", end_word, trace.end[0], trace.end[1], Iterations(trace.run.N).c_str()));
    Label(fig, place, panel, start_mark, Formatted("start (%g, %g)", start.x, start.y));
    if (std::hypot(left_min.x - right_min.x, left_min.y - right_min.y) < 14) {
        // The two minima are one dot at this scale.
        Label(fig, place, panel, left_min, "minima (\u00b11, 1)");
    } else {
        Label(fig, place, panel, left_min, "minimum (-1, 1)");
        Label(fig, place, panel, right_min, "minimum (1, 1)");
    }
    Label(fig, place, panel, saddle, "saddle (0, 0)");
}

// The close-up: finer contours, the path after its first step, and the
// marks that fall in its view.
void CloseUp(Figure& fig, const Trace& trace, const Plan& plan, int panel, double caption_top)
{
    const View& v = plan.close;
    const Box& c = v.frame;
    fig.Text(c.x, caption_top + 0.8 * kLabelSize, Style{kLabelSize, Font::sans, kCloseColour},
             "close-up of the path after its first step", "caption");
    Axes(fig, v, plan.close_x, plan.close_y, true);
    fig.out += "<g clip-path=\"url(#closeup-clip)\">\n";
    Contours(fig.out, plan.close_grid, v, plan.close_levels, plan.colours);
    Boundary(fig.out, v, trace.run.p.Uoo);
    Placement place;
    place.panel = c;
    // The first step comes from far away: only its part near the frame is drawn.
    const TraceRow& start = trace.rows.front();
    std::vector<Pixel> steps = PathPixels(v, trace, 1);
    Pixel from{v.X(start.x), v.Y(start.y)}, to = steps.front();
    if (Clip(Box{c.x - 10, c.y - 10, c.width + 20, c.height + 20}, from, to)) {
        fig.out +=
            Formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.2\"/>\n",
                      from.x, from.y, to.x, to.y, kEndColour);
        place.segments.push_back({from, to});
    }
    Polyline(fig.out, steps, "closeup-path");
    fig.out += "</g>\n";
    Frame(fig, v, kCloseColour, Right(c) + 7 + WidestText(plan.close_y) + 8);
    for (size_t k = 0; k + 1 < steps.size(); ++k)
        place.segments.push_back({steps[k], steps[k + 1]});

    struct Named {
        double x, y;
        Shape shape;
        const char* colour;
        const char* text;
    };
    const Named points[] = {
        {trace.end[0], trace.end[1], Shape::dot, kEndColour, trace.run.end == Ending::stopped ? "last point" : "end"},
        {start.x, start.y, Shape::dot, kStartColour, "start"},
        {-1, 1, Shape::dot, kMinimumColour, "minimum (-1, 1)"},
        {1, 1, Shape::dot, kMinimumColour, "minimum (1, 1)"},
        {0, 0, Shape::diamond, kSaddleColour, "saddle (0, 0)"},
    };
    std::vector<std::pair<Mark, const char*>> shown;
    for (const auto& n : points)
        if (InView(v, n.x, n.y))
            shown.push_back({Mark{v.X(n.x), v.Y(n.y), n.shape, n.colour}, n.text});
    // Drawn from the last, so that the end lies on top.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        DrawMark(fig.out, it->first);
        place.marks.push_back(MarkBox(it->first));
    }
    for (const auto& [m, text] : shown)
        Label(fig, place, panel, m, text);
}

void Legend(Figure& fig, const Plan& plan)
{
    const Box& legend = plan.legend;
    const int panel = fig.Panel("legend", legend);
    fig.out += Formatted(
        "<rect class=\"legend\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fff\" stroke=\"#bbb\"/>\n",
        legend.x, legend.y, legend.width, legend.height);
    for (size_t k = 0; k < plan.entries.size(); ++k) {
        double base = legend.y + kLegendPad + k * kLegendRow + 0.8 * kLabelSize;
        double mid = base - 0.3 * kLabelSize, x = legend.x + kLegendPad, dot = x + kSymbolWidth / 2 - 4;
        switch (plan.entries[k].symbol) {
        case Symbol::start: DrawMark(fig.out, Mark{dot, mid, Shape::dot, kStartColour}); break;
        case Symbol::end: DrawMark(fig.out, Mark{dot, mid, Shape::dot, kEndColour}); break;
        case Symbol::minimum: DrawMark(fig.out, Mark{dot, mid, Shape::dot, kMinimumColour}); break;
        case Symbol::saddle: DrawMark(fig.out, Mark{dot, mid, Shape::diamond, kSaddleColour}); break;
        case Symbol::boundary:
            fig.out += Formatted(
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.5\" "
                "stroke-dasharray=\"6 4\"/>\n",
                x, mid, x + kSymbolWidth - 8, mid, kAreaColour);
            break;
        case Symbol::path:
            fig.out += Formatted(
                "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\" marker-start=\"url(#dot)\" "
                "marker-mid=\"url(#dot)\" marker-end=\"url(#dot)\" points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f\"/>\n",
                kEndColour, x, mid + 3, x + 11, mid - 3, x + kSymbolWidth - 8, mid + 2);
            break;
        case Symbol::region:
            fig.out += Formatted(
                "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"10\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"1.2\"/>\n",
                x, mid - 5, kSymbolWidth - 8, kCloseColour);
            break;
        }
        fig.Text(x + kSymbolWidth, base, Style{kLabelSize, Font::sans, "#222"}, plan.entries[k].text, "legend", panel);
    }
}

// The colour bar under the main panel, on the logarithmic scale of the
// levels, with its labelled decades.
void ColourBar(Figure& fig, const Plan& plan)
{
    const Box& f = plan.whole.frame;
    const ColourScale& c = plan.colours;
    const double caption_base = Bottom(f) + 66;
    fig.Text(f.x, caption_base, Style{kLabelSize, Font::sans, "#222"},
             "Jn at the contour lines, on a logarithmic scale", "caption");
    const Box bar{f.x, caption_base + 8, f.width, 12};
    fig.Panel("colour bar", bar);
    fig.out += Formatted(
        "<rect class=\"colour-bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"url(#levels)\" "
        "stroke=\"#888\" stroke-width=\"0.6\"/>\n",
        bar.x, bar.y, bar.width, bar.height);
    Style decade = kTickStyle;
    decade.anchor = Anchor::middle;
    for (int k : Decades(c, bar.width)) {
        double x = bar.x + (k - c.lo) / (c.hi - c.lo) * bar.width;
        fig.out += Formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444\"/>\n", x, bar.y, x,
                             Bottom(bar) + 4);
        fig.Text(x, Bottom(bar) + 17, decade, PowerOfTen(k), "colour-label");
    }
}

// The document round the drawing: its size, the clipping of the panels, the
// gradient of the colour bar and the dot of the path.
std::string Document(const Plan& plan, double height, const std::string& body)
{
    const Box& f = plan.whole.frame;
    const Box& c = plan.close.frame;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += Formatted(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "font-family=\"sans-serif\">\n",
        plan.width, height, plan.width, height);
    out += Formatted(
        "<defs><clipPath id=\"main-clip\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/></clipPath>", f.x,
        f.y, f.width, f.height);
    if (plan.has_close)
        out += Formatted(
            "<clipPath id=\"closeup-clip\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/></clipPath>",
            c.x, c.y, c.width, c.height);
    out += Formatted(
        "<linearGradient id=\"levels\"><stop offset=\"0\" stop-color=\"%s\"/><stop offset=\"1\" "
        "stop-color=\"%s\"/></linearGradient>",
        plan.colours.At(plan.colours.lo).c_str(), plan.colours.At(plan.colours.hi).c_str());
    out += Formatted(
        "<marker id=\"dot\" viewBox=\"0 0 6 6\" refX=\"3\" refY=\"3\" markerWidth=\"6\" markerHeight=\"6\" "
        "markerUnits=\"userSpaceOnUse\"><circle cx=\"3\" cy=\"3\" r=\"2.2\" fill=\"%s\"/></marker></defs>\n",
        kEndColour);
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    out += body;
    out += "</svg>\n";
    return out;
}

}  // namespace

std::string TraceSvg(const Trace& trace, Layout* layout)
{
    Plan plan = PlanOf(trace);
    Figure fig;
    // Down: the header, then the panels side by side, the close-up's caption above it.
    const double plot_top = Header(fig, trace, plan) + 0.25 * kTextSize + 22;
    plan.whole.frame.y = plan.close.frame.y = plot_top + (plan.has_close ? 24 : 10);
    plan.legend.y = plan.has_close ? Bottom(plan.close.frame) + 56 : plan.whole.frame.y;
    const int main_panel = fig.Panel("main", plan.whole.frame);
    const int close_panel = plan.has_close ? fig.Panel("close-up", plan.close.frame) : -1;
    MainPanel(fig, trace, plan, main_panel);
    if (plan.has_close)
        CloseUp(fig, trace, plan, close_panel, plot_top);
    Legend(fig, plan);
    ColourBar(fig, plan);

    double bottom = 0;
    for (const auto& t : fig.layout.texts)
        bottom = std::max(bottom, Bottom(t.box));
    for (const auto& p : fig.layout.panels)
        bottom = std::max(bottom, Bottom(p.box));
    const double height = std::ceil(bottom + kMargin);
    if (layout != nullptr) {
        *layout = std::move(fig.layout);
        layout->width = plan.width;
        layout->height = height;
    }
    return Document(plan, height, fig.out);
}
