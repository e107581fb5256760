// Lines of the plane: where a sampled function crosses a level, and the boundary of the definitions area.
#include "figure.h"

#include <algorithm>

namespace {

constexpr int kBoundaryCells = 160;  // cells per side of the grid that traces a huge boundary

}  // namespace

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
            if (std::isnan(c[0]) || std::isnan(c[1]) || std::isnan(c[2]) || std::isnan(c[3]))
                continue;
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
