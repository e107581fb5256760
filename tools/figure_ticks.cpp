// Views of the plane and their axes: ticks at round steps with their labels, the frame, and the decades of a log scale.
#include "figure.h"

#include <algorithm>

namespace {

// The multiples of step in [lo, lo + span], each written with the digits
// that tell it from its neighbours.
std::vector<Tick> TicksAt(double lo, double span, double step)
{
    // The end farther from zero sets how many digits stand before the point, whichever sign it
    // has: for -2 to 1.5 it is 2.
    double top = std::max(std::fabs(lo), std::fabs(lo + span));
    // Counts the decimal places from the leading digit of top down to that of step. With top 2 and
    // step 0.5 that is 0 - (-1) + 1 = 2, so 1.5 keeps both its digits.
    int digits = static_cast<int>(std::floor(std::log10(top)) - std::floor(std::log10(step))) + 1;
    // Enough digits for the largest tick's whole part, so that %g writes 100
    // as 100 and not as 1e+02; beyond a million the exponent reads better.
    if (top < 1e6)
        digits = std::max(digits, static_cast<int>(std::floor(std::log10(top))) + 1);
    // A step larger than top would give zero digits or fewer; 17 significant digits are enough to
    // tell any two doubles apart.
    digits = std::clamp(digits, 1, 17);
    std::vector<Tick> ticks;
    // Each tick is a product k * step and not a running sum, so rounding errors do not pile up
    // along the axis. From lo = -2 with step 0.5, k starts at -4.
    for (double k = std::ceil(lo / step); k * step <= lo + span; ++k) {
        double t = k * step + 0.0;  // no -0
        ticks.push_back(Tick{t, Formatted("%.*g", digits, t)});
    }
    return ticks;
}

}  // namespace

bool InView(const View& v, double x, double y)
{
    return x >= v.x0 && x <= v.x0 + v.span_x && y >= v.y0 && y <= v.y0 + v.span_y;
}

bool KeepApart(double apart, const std::string& a, const std::string& b)
{
    // Neighbouring labels are centred on their ticks, so each reaches half its width towards the
    // other; the 12 is the gap that must remain between them.
    return apart >= (TextBox(0, 0, kTickStyle, a).width + TextBox(0, 0, kTickStyle, b).width) / 2 + 12;
}

std::vector<Tick> Ticks(double lo, double span, double side, bool along_x)
{
    // Starts from about ten intervals and rounds up to 1, 2, 5 or 10 times a power of ten. A span
    // of 4 gives raw 0.4, unit 0.1 and mantissa 5, so the first step tried is 0.5.
    double raw = span / 10;
    double unit = std::pow(10.0, std::floor(std::log10(raw)));
    int mantissa = raw <= unit ? 1 : raw <= 2 * unit ? 2 : raw <= 5 * unit ? 5 : 10;
    for (;;) {
        double step = mantissa * unit;
        std::vector<Tick> ticks = TicksAt(lo, span, step);
        double apart = step / span * side;
        bool fits = true;
        // Along x the widths of the two labels decide, so every pair is tested; along y the labels
        // are stacked and only the height of a line counts, the same for each pair.
        for (size_t k = 0; k + 1 < ticks.size() && fits; ++k)
            fits = along_x ? KeepApart(apart, ticks[k].text, ticks[k + 1].text) : apart >= 1.05 * kTickSize + 6;
        // A single tick has no neighbour to collide with, so one or none is accepted whatever its
        // width; this also ends the loop on a very short side.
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
    // Without ticks the width is 0.
    double w = 0;
    for (const auto& t : ticks)
        w = std::max(w, TextBox(0, 0, kTickStyle, t.text).width);
    return w;
}

double HalfWidth(const Tick& t) { return TextBox(0, 0, kTickStyle, t.text).width / 2; }

void Axes(Figure& fig, const View& v, const std::vector<Tick>& xs, const std::vector<Tick>& ys, bool labels_right)
{
    const Box& f = v.frame;
    // The grid lines go out before the labels, and SVG paints in document order, so text lies over
    // lines. Each line runs 4 past the frame on the side of its labels and so serves as the tick
    // mark too.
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
    // Text is placed by its baseline; moving it down by about a third of its size centres the
    // digits on the grid line.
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

std::string PowerOfTen(int k)
{
    static const char* const digits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string exponent;
    // Digits are taken from the last to the first and put in front. The test for an empty exponent
    // lets k = 0 through once, giving 10⁰; k = -12 gives ², then ¹², then 10⁻¹².
    for (int m = std::abs(k); m > 0 || exponent.empty(); m /= 10)
        exponent = digits[m % 10] + exponent;
    return "10" + std::string(k < 0 ? "⁻" : "") + exponent;
}

std::vector<int> Decades(double lo, double hi, double width)
{
    // lo and hi are exponents, not values; only whole powers inside the range count, so -3.5 to
    // 2.2 gives -3 to 2.
    int first = static_cast<int>(std::ceil(lo)), last = static_cast<int>(std::floor(hi));
    // Thins the labels to every 1st, 2nd, 5th, 10th, 20th, 40th decade and so on, until neighbours
    // keep apart or at most one is left.
    for (int n = 1;; n = n < 2 ? 2 : n < 5 ? 5 : n * 2) {
        std::vector<int> ks;
        // Keeps multiples of n and not every nth from first, so 10⁰ stays labelled whenever it is
        // in range.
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
