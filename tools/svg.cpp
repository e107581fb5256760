// The picture of a recorded descent: contour lines of Jn on a logarithmic
// ladder of levels, the boundary of the definitions area, the path with a
// marker at every iterate, and labels for the start, the end and the minima.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "main_module.h"
#include "plot.h"

namespace {

constexpr double kLeft = 70;    // plot area on the canvas, in pixels
constexpr double kTop = 100;
constexpr double kSide = 760;
constexpr double kWidth = kLeft + kSide + 30;
constexpr double kHeight = kTop + kSide + 50;
constexpr int kGrid = 160;          // cells per side of the contour grid
constexpr size_t kKeepAll = 5000;   // paths up to this many points keep every vertex

constexpr double kInset = 320;      // side of the close-up of the end of the path

// A square window of the plane (x0, y0, span) drawn in a square frame of the
// canvas (left, top, side).
struct View {
    double x0, y0, span;
    double left = kLeft, top = kTop, side = kSide;
    double X(double x) const { return left + (x - x0) / span * side; }
    double Y(double y) const { return top + side - (y - y0) / span * side; }
};

// The rows from first on (and both minima, when with_minima), with a margin,
// at one scale in x and y, no narrower than least.
View ViewOf(const Trace& trace, size_t first, bool with_minima, double least)
{
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    auto take = [&](double x, double y) {
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y);
        hi[1] = std::max(hi[1], y);
    };
    if (with_minima) {
        take(-1, 1);
        take(1, 1);
    }
    for (size_t k = first; k < trace.rows.size(); ++k)
        take(trace.rows[k].x, trace.rows[k].y);
    double span = std::max({hi[0] - lo[0], hi[1] - lo[1], least}) * 1.15;
    return View{(lo[0] + hi[0] - span) / 2, (lo[1] + hi[1] - span) / 2, span};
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

// Contour lines by marching squares over a grid of values of Jn.
void Contours(std::string& out, const View& v, int per_decade)
{
    std::vector<double> f((kGrid + 1) * (kGrid + 1));
    double step = v.span / kGrid;
    double top = 0, low = INFINITY;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            double value = JnAt(v.x0 + i * step, v.y0 + j * step);
            f[j * (kGrid + 1) + i] = value;
            top = std::max(top, value);
            low = std::min(low, value);
        }
    // Levels spaced evenly in log10(Jn): the valley is deep and the walls are steep.
    double floor_level = std::max({low, top * 1e-9, 1e-12});
    int first = static_cast<int>(std::ceil(per_decade * std::log10(floor_level)));
    int last = static_cast<int>(std::floor(per_decade * std::log10(top)));
    out += "<g class=\"contours\" fill=\"none\" stroke-width=\"0.8\">\n";
    for (int k = first; k <= last; ++k) {
        double level = std::pow(10.0, double(k) / per_decade);
        double t = last == first ? 0 : double(k - first) / (last - first);  // 0 deep, 1 high
        int red = static_cast<int>(40 + 200 * t), green = static_cast<int>(90 + 60 * (1 - t)),
            blue = static_cast<int>(200 - 150 * t);
        std::string d;
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                // corners counter-clockwise from the lower left
                double c[4] = {f[j * (kGrid + 1) + i], f[j * (kGrid + 1) + i + 1],
                               f[(j + 1) * (kGrid + 1) + i + 1], f[(j + 1) * (kGrid + 1) + i]};
                double cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
                double px[4], py[4];
                int n = 0;
                for (int s = 0; s < 4; ++s) {
                    double p = c[s], q = c[(s + 1) % 4];
                    if ((p < level) != (q < level)) {
                        double w = (level - p) / (q - p);
                        px[n] = v.x0 + (i + cx[s] + w * (cx[(s + 1) % 4] - cx[s])) * step;
                        py[n] = v.y0 + (j + cy[s] + w * (cy[(s + 1) % 4] - cy[s])) * step;
                        ++n;
                    }
                }
                for (int s = 0; s + 1 < n; s += 2)
                    d += Formatted("M%.1f %.1fL%.1f %.1f", v.X(px[s]), v.Y(py[s]), v.X(px[s + 1]), v.Y(py[s + 1]));
            }
        if (!d.empty())
            out += Formatted("<path stroke=\"rgb(%d,%d,%d)\" data-level=\"%g\" d=\"%s\"/>\n", red, green, blue,
                             level, d.c_str());
    }
    out += "</g>\n";
}

// Grid lines and their values at a round step.
void Axes(std::string& out, const View& v)
{
    double raw = v.span / 6;
    double unit = std::pow(10.0, std::floor(std::log10(raw)));
    double step = raw / unit < 2 ? unit : raw / unit < 5 ? 2 * unit : 5 * unit;
    out += "<g class=\"axes\" stroke=\"#ddd\" stroke-width=\"0.6\" font-size=\"12\" fill=\"#444\">\n";
    for (double t = std::ceil(v.x0 / step) * step; t <= v.x0 + v.span; t += step) {
        out += Formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", v.X(t), v.top, v.X(t), v.top + v.side);
        out += Formatted("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" stroke=\"none\">%g</text>\n", v.X(t),
            v.top + v.side + 18, std::fabs(t) < step / 2 ? 0.0 : t);
    }
    for (double t = std::ceil(v.y0 / step) * step; t <= v.y0 + v.span; t += step) {
        out += Formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", v.left, v.Y(t), v.left + v.side, v.Y(t));
        out += Formatted("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" stroke=\"none\">%g</text>\n", v.left - 6,
            v.Y(t) + 4, std::fabs(t) < step / 2 ? 0.0 : t);
    }
    out += "</g>\n";
}

// A labelled point; the text goes above the point, or below it, and towards
// the middle of the plot so that it stays inside the picture.
void Label(std::string& out, const View& v, double x, double y, const char* colour, const std::string& text,
           bool below)
{
    double px = v.X(x), py = v.Y(y);
    bool right_half = px > v.left + v.side / 2;
    out += Formatted("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\" stroke=\"#fff\" stroke-width=\"1.5\"/>", px, py,
        colour);
    out += Formatted("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\" font-size=\"13\" fill=\"%s\">%s</text>\n",
        right_half ? px - 8 : px + 8, below ? py + 20 : py - 10, right_half ? "end" : "start", colour,
        Escape(text).c_str());
}

// The path: every vertex while the file stays small. A longer path keeps a
// vertex only where it lies at least a pixel from the last one kept, so its
// size follows the length of the path on the picture, not the iterations.
void Path(std::string& out, const View& v, const Trace& trace, const char* name)
{
    out += Formatted("<polyline class=\"%s\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.2\" "
             "marker-start=\"url(#dot)\" marker-mid=\"url(#dot)\" marker-end=\"url(#dot)\" points=\"", name);
    const bool thin = trace.rows.size() > kKeepAll;
    double last_x = 0, last_y = 0;
    for (size_t k = 0; k < trace.rows.size(); ++k) {
        double x = v.X(trace.rows[k].x), y = v.Y(trace.rows[k].y);
        bool final_point = k + 1 == trace.rows.size();
        if (thin && k > 0 && !final_point && std::hypot(x - last_x, y - last_y) < 1)
            continue;
        out += Formatted(k > 0 ? " %.1f,%.1f" : "%.1f,%.1f", x, y);
        last_x = x;
        last_y = y;
    }
    out += "\"/>\n";
}

// A close-up of the path after its first step, in a corner of the plot, when
// the main view is too coarse to show how the steps zig-zag into the valley.
void CloseUp(std::string& out, const View& whole, const Trace& trace)
{
    if (trace.rows.size() < 4)
        return;
    View v = ViewOf(trace, 1, false, whole.span * 1e-12);
    if (v.span > whole.span / 4)
        return;
    v.side = kInset;
    v.left = whole.left + whole.side - kInset - 10;
    v.top = whole.top + whole.side - kInset - 10;
    out += Formatted("<g class=\"closeup\"><clipPath id=\"closeup\"><rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" "
             "height=\"%.0f\"/></clipPath>\n<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" "
             "fill=\"#fff\" stroke=\"#888\"/>\n<g clip-path=\"url(#closeup)\">\n",
        v.left, v.top, v.side, v.side, v.left, v.top, v.side, v.side);
    Contours(out, v, 4);
    Path(out, v, trace, "closeup-path");
    out += "</g>\n";
    out += Formatted("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" fill=\"#444\">close-up after the first step</text>\n"
             "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"#444\">x %.5g to %.5g, y %.5g to %.5g</text>\n</g>\n",
        v.left + 6, v.top + 16, v.left + 6, v.top + 31, v.x0, v.x0 + v.span, v.y0, v.y0 + v.span);
}

}  // namespace

std::string TraceSvg(const Trace& trace)
{
    const View v = ViewOf(trace, 0, true, 1.0);
    const Params& o = trace.options.params;
    std::string out;
    out += Formatted("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out += Formatted("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
             "font-family=\"sans-serif\">\n", kWidth, kHeight, kWidth, kHeight);
    out += Formatted("<defs><clipPath id=\"area\"><rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\"/></clipPath>"
             "<marker id=\"dot\" viewBox=\"0 0 6 6\" refX=\"3\" refY=\"3\" markerWidth=\"6\" markerHeight=\"6\" "
             "markerUnits=\"userSpaceOnUse\"><circle cx=\"3\" cy=\"3\" r=\"2.2\" fill=\"#c0392b\"/></marker></defs>\n",
        kLeft, kTop, kSide, kSide);
    out += Formatted("<rect width=\"100%%\" height=\"100%%\" fill=\"#fff\"/>\n");
    out += Formatted("<text x=\"%.0f\" y=\"28\" font-size=\"18\" font-weight=\"bold\">Steepest descent on "
             "Jn = (y - x\u00b2)\u00b2 + (1 - x\u00b2)\u00b2</text>\n", kLeft);
    out += Formatted("<text x=\"%.0f\" y=\"52\" font-size=\"14\">e=%g  h=%g  Uoo=%g  u0=(%g, %g)</text>\n", kLeft, o.e, o.h,
        o.Uoo, o.u0[0], o.u0[1]);
    out += Formatted("<text x=\"%.0f\" y=\"76\" font-size=\"14\" font-family=\"monospace\" xml:space=\"preserve\">%s</text>\n",
        kLeft, Escape(ResultLine(trace)).c_str());
    Axes(out, v);
    out += "<g clip-path=\"url(#area)\">\n";
    Contours(out, v, 2);
    out += Formatted("<circle class=\"area\" cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"#27ae60\" "
             "stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n",
        v.X(0), v.Y(0), std::fabs(o.Uoo) / v.span * kSide);
    Path(out, v, trace, "path");
    out += "</g>\n";
    out += Formatted("<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"none\" stroke=\"#888\"/>\n", kLeft,
        kTop, kSide, kSide);
    CloseUp(out, v, trace);
    Label(out, v, -1, 1, "#2c3e50", "minimum (-1, 1)", true);
    Label(out, v, 1, 1, "#2c3e50", "minimum (1, 1)", true);
    const TraceRow& start = trace.rows.front();
    Label(out, v, start.x, start.y, "#1e8449", Formatted("start (%g, %g)", start.x, start.y), false);
    Label(out, v, trace.end[0], trace.end[1], "#c0392b",
          Formatted("end (%.6f, %.6f) after %d iterations", trace.end[0], trace.end[1], trace.N), false);
    out += "</svg>\n";
    return out;
}
