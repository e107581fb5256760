// The picture of a recorded descent: the whole path over contour lines of Jn
// on a logarithmic ladder of levels, a close-up panel of the path after its
// first step when the whole view is too coarse for its zig-zag, a legend, a
// colour bar of the levels, and a header with the parameters, the result line
// and how the run ended.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "figure.h"
#include "main_module.h"
#include "objective.h"
#include "plot.h"

namespace {

// A run that a limit stopped or a fault ended reached no end of the method:
// descent prints no result line for it, and its last point is only the last
// one it reached.
bool ReachedNoEnd(const Trace& trace) { return trace.run.end == Ending::stopped || trace.run.end == Ending::fault; }

constexpr double kMainBeside = 600;  // side of the main panel beside a close-up
constexpr double kPanelGap = 56;     // between the two panels, crossed by the lines that join them
constexpr int kGrid = 160;           // cells per side of a contour grid
constexpr int kEvenLines = 20;       // evenly spaced contour lines in a panel, at most about

const char* const kCloseColour = "#8e44ad";  // the close-up's frame, its region in the main panel, the lines between

// ---- Views and levels

// The rows from first on (and the known critical points of the function,
// when with_points), with a margin, in a square at one scale in x and y, no
// narrower than least.
View ViewOf(const Trace& trace, size_t first, bool with_points, double least)
{
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    auto take = [&](double x, double y) {
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y);
        hi[1] = std::max(hi[1], y);
    };
    if (with_points)
        for (const Landmark& l : KnownPoints(trace.run.objective))
            take(l.x, l.y);
    for (size_t k = first; k < trace.rows.size(); ++k)
        take(trace.rows[k].x, trace.rows[k].y);
    double span = std::max({hi[0] - lo[0], hi[1] - lo[1], least}) * 1.15;
    return View{(lo[0] + hi[0] - span) / 2, (lo[1] + hi[1] - span) / 2, span, span};
}

// The levels of the contour lines. Where the function's values over the
// view are at least 0 and span a decade or more, they are 10^(k /
// per_decade) for k from first to last: evenly spaced in log10 of the value,
// since a valley is deep and its walls are steep (Jn's always are). Where
// the function takes negative values, or its values span less than a
// decade, they are k * step, evenly spaced at a round step.
struct Levels {
    bool log = true;
    int per_decade = 2;
    double step = 1;
    int first = 0, last = -1;

    // The level k, and where it lies on the colour scale: its log10, or itself.
    double At(int k) const { return log ? std::pow(10.0, Scale(k)) : k * step; }
    double Scale(int k) const { return log ? double(k) / per_decade : k * step; }
};

// Whether the sampled values of a typed function allow the logarithmic
// ladder; Jn's are never negative, and always have it.
bool LogLadder(const Grid& g)
{
    if (!(g.low >= 0) || !(g.top > 0))
        return false;
    const double floor_level = std::max({g.low, g.top * 1e-9, 1e-12});
    return g.top >= 10 * floor_level;
}

Levels LogLevels(const Grid& g, int per_decade)
{
    double floor_level = std::max({g.low, g.top * 1e-9, 1e-12});
    return Levels{true, per_decade, 1, static_cast<int>(std::ceil(per_decade * std::log10(floor_level))),
                  static_cast<int>(std::floor(per_decade * std::log10(g.top)))};
}

// Even levels at the round step, 1, 2 or 5 times a power of ten, that gives
// at most about count lines over the values of the grid.
Levels EvenLevels(const Grid& g, int count)
{
    Levels l;
    l.log = false;
    const double span = g.top - g.low;
    if (!(span > 0) || !std::isfinite(span))
        return l;
    const double raw = span / count;
    const double unit = std::pow(10.0, std::floor(std::log10(raw)));
    const double step = raw <= unit ? unit : raw <= 2 * unit ? 2 * unit : raw <= 5 * unit ? 5 * unit : 10 * unit;
    // Values that differ only in their last digits have no lines to show.
    if (!(std::max(std::fabs(g.low), std::fabs(g.top)) / step < 1e8))
        return l;
    l.step = step;
    l.first = static_cast<int>(std::ceil(g.low / step));
    l.last = static_cast<int>(std::floor(g.top / step));
    return l;
}

// One colour for each place of the scale in [lo, hi], log10 of the value or
// the value, the same in both panels and the colour bar: blue in the deep
// valley, red on the walls.
struct ColourScale {
    double lo, hi;
    int Red(double t) const { return static_cast<int>(40 + 200 * t); }
    int Green(double t) const { return static_cast<int>(90 + 60 * (1 - t)); }
    int Blue(double t) const { return static_cast<int>(200 - 150 * t); }
    std::string At(double place) const
    {
        double t = std::clamp((place - lo) / (hi - lo), 0.0, 1.0);
        return Formatted("rgb(%d,%d,%d)", Red(t), Green(t), Blue(t));
    }
};

void Contours(std::string& out, const Grid& g, const View& v, const Levels& levels, const ColourScale& colours)
{
    out += "<g class=\"contours\" fill=\"none\" stroke-width=\"0.8\">\n";
    for (int k = levels.first; k <= levels.last; ++k) {
        const double level = levels.At(k);
        std::string d = Isoline(g, v, level);
        if (!d.empty())
            out += Formatted("<path stroke=\"%s\" data-level=\"%g\" d=\"%s\"/>\n", colours.At(levels.Scale(k)).c_str(),
                             level, d.c_str());
    }
    out += "</g>\n";
}

// The function of the run over the view: Jn, or the typed function, which
// has no value where it faults or is infinite (log(x) at x = 0), so that no
// line is drawn there.
Grid SampleFunction(const View& v, const TypedObjective* objective)
{
    if (objective == nullptr)
        return Sample(v, kGrid, JnAt);
    return Sample(v, kGrid, [objective](double x, double y) {
        const double f = objective->Value(x, y);
        return std::isfinite(f) ? f : NAN;
    });
}

// ---- The path

// The path's vertices on the canvas: every one of a path of up to kKeepAll
// points. A longer path keeps a vertex only where it lies at least half a
// pixel from the last one kept, and always its first and its last, so its
// size follows the length of the path on the picture, not the iterations.
std::vector<Pixel> PathPixels(const View& v, const Trace& trace, size_t first)
{
    std::vector<Pixel> out;
    const bool thin = trace.run.N >= kKeepAll;
    for (size_t k = first; k < trace.rows.size(); ++k) {
        Pixel p{Tenth(v.X(trace.rows[k].x)), Tenth(v.Y(trace.rows[k].y))};
        bool final_point = k + 1 == trace.rows.size();
        if (thin && !out.empty() && !final_point && std::hypot(p.x - out.back().x, p.y - out.back().y) < 0.5)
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

// What the picture shows and where it goes across the canvas, all settled
// before anything is drawn: the canvas is as wide as the panels with their
// tick labels and the legend, and the header is wrapped to that width.
struct Plan {
    View whole, close{0, 0, 0, 0};
    bool has_close = false;
    Grid whole_grid, close_grid;
    Levels whole_levels, close_levels;
    ColourScale colours{0, 1};
    std::vector<Tick> whole_x, whole_y, close_x, close_y;
    std::vector<LegendEntry> entries;
    Box legend{0, 0, 0, 0};
    double width = 0;
    std::vector<std::string> title;  // its lines
};

const Style kTitleStyle{kTitleSize, Font::bold, "#000"};

// The title, whole: as many lines as the function's text needs.
std::string Title(const Trace& trace) { return "Steepest descent on " + FunctionTitle(trace.run.objective); }

std::string Parameters(const RunContext& run) { return ParametersText(run.p, run.search, true); }

Plan PlanOf(const Trace& trace)
{
    Plan plan;
    const Params& o = trace.run.p;
    // The close-up is the path after its first step, when that part is small
    // in the whole view.
    plan.whole = ViewOf(trace, 0, true, 1.0);
    if (trace.run.N >= 3) {
        plan.close = ViewOf(trace, 1, false, plan.whole.span_x * 1e-12);
        plan.has_close = plan.close.span_x <= plan.whole.span_x / 4;
    }
    View& whole = plan.whole;
    View& close = plan.close;
    const double side = plan.has_close ? kMainBeside : kMainAlone;
    whole.frame.width = whole.frame.height = side;
    close.frame.width = close.frame.height = kCloseSide;

    // One colour scale over the levels of both panels, of one kind: the
    // whole view's values choose it.
    const TypedObjective* f = trace.run.objective;
    plan.whole_grid = SampleFunction(whole, f);
    const bool log = f == nullptr || LogLadder(plan.whole_grid);
    plan.whole_levels = log ? LogLevels(plan.whole_grid, 2) : EvenLevels(plan.whole_grid, kEvenLines);
    plan.colours =
        ColourScale{plan.whole_levels.Scale(plan.whole_levels.first), plan.whole_levels.Scale(plan.whole_levels.last)};
    // Even levels where the view has none: the scale is the close-up's.
    const bool none = !log && plan.whole_levels.first > plan.whole_levels.last;
    if (none)
        plan.colours = ColourScale{INFINITY, -INFINITY};
    if (plan.has_close) {
        plan.close_grid = SampleFunction(close, f);
        plan.close_levels = log ? LogLevels(plan.close_grid, 4) : EvenLevels(plan.close_grid, kEvenLines);
        if (plan.close_levels.first <= plan.close_levels.last) {
            plan.colours.lo = std::min(plan.colours.lo, plan.close_levels.Scale(plan.close_levels.first));
            plan.colours.hi = std::max(plan.colours.hi, plan.close_levels.Scale(plan.close_levels.last));
        }
    }
    if (none && !(plan.colours.hi >= plan.colours.lo))
        plan.colours = ColourScale{0, 1};
    if (!(plan.colours.hi - plan.colours.lo > 1e-9)) {
        plan.colours.lo -= 0.5;
        plan.colours.hi += 0.5;
    }

    // Across: the y axis name and tick labels, the main panel, then the
    // close-up with its tick labels on its right, or the legend.
    plan.whole_x = Ticks(whole.x0, whole.span_x, side, true);
    plan.whole_y = Ticks(whole.y0, whole.span_y, side, false);
    const double name_width = TextBox(0, 0, kNameStyle, "y").width;
    whole.frame.x = kMargin + name_width + 8 + WidestText(plan.whole_y) + 7;
    if (!plan.whole_x.empty())
        whole.frame.x = std::max(whole.frame.x, kMargin + HalfWidth(plan.whole_x.front()));
    double right = Right(whole.frame);
    if (!plan.whole_x.empty())
        right = std::max(right, whole.X(plan.whole_x.back().value) + HalfWidth(plan.whole_x.back()));
    if (plan.has_close) {
        plan.close_x = Ticks(close.x0, close.span_x, kCloseSide, true);
        plan.close_y = Ticks(close.y0, close.span_y, kCloseSide, false);
        close.frame.x = Right(whole.frame) + kPanelGap;
        right = std::max(right, Right(close.frame) + 7 + WidestText(plan.close_y) + 8 + name_width);
        if (!plan.close_x.empty())
            right = std::max(right, close.X(plan.close_x.back().value) + HalfWidth(plan.close_x.back()));
    }

    const bool boundary_seen = BoundaryInView(whole, o.Uoo) || (plan.has_close && BoundaryInView(close, o.Uoo));
    plan.entries = {
        MarkEntry(Shape::dot, kStartColour, "start, the original point u0"),
        MarkEntry(Shape::dot, kEndColour,
                  ReachedNoEnd(trace) ? "last point the descent reached" : "end, the point the descent returned"),
    };
    for (LegendEntry& e : KnownPointEntries(f))
        plan.entries.push_back(std::move(e));
    plan.entries.push_back(BoundaryEntry(boundary_seen ? "boundary of the area, radius Uoo"
                                                       : "boundary of the area, radius Uoo: not in view"));
    plan.entries.push_back(
        LegendEntry{[](std::string& out, double x, double mid) {
                        out += Formatted(
                            "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\" marker-start=\"url(#dot)\" "
                            "marker-mid=\"url(#dot)\" marker-end=\"url(#dot)\" points=\"%.1f,%.1f %.1f,%.1f "
                            "%.1f,%.1f\"/>\n",
                            kEndColour, x, mid + 3, x + 11, mid - 3, x + kSymbolWidth - 8, mid + 2);
                    },
                    "path, a dot at each point reached"});
    if (plan.has_close)
        plan.entries.push_back(LegendEntry{[](std::string& out, double x, double mid) {
                                               out += Formatted(
                                                   "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"10\" "
                                                   "fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\"/>\n",
                                                   x, mid - 5, kSymbolWidth - 8, kCloseColour);
                                           },
                                           "region shown in the close-up"});
    plan.legend = LegendBox(plan.entries);
    plan.legend.x = plan.has_close ? close.frame.x : Right(whole.frame) + 36;
    right = std::max(right, Right(plan.legend));

    // A title wider than the rest widens the canvas up to a point, and is
    // wrapped beyond it.
    const std::string title = Title(trace);
    right = std::max({right, kMargin + std::min(TextBox(0, 0, kTitleStyle, title).width, kTitleMostWidth),
                      kMargin + TextBox(0, 0, Style{kTextSize, Font::sans, "#000"}, Parameters(trace.run)).width});
    plan.width = std::ceil(right + kMargin);
    plan.title = WrapWords(title, plan.width - 2 * kMargin, kTitleStyle);
    return plan;
}

// The title, the parameters, the result line as the program prints it (cut
// into pieces when it is wider than the canvas) and how the run ended, cut
// into lines. Returns the baseline of the last line.
double Header(Figure& fig, const Trace& trace, const Plan& plan)
{
    const Style text_style{kTextSize, Font::sans, "#000"};
    double y = kMargin + 0.8 * kTitleSize;
    for (const std::string& line : plan.title) {
        fig.Text(kMargin, y, kTitleStyle, line, "title");
        y += kLineStep + 4;
    }
    fig.Text(kMargin, y, text_style, Parameters(trace.run), "parameters");
    if (!ReachedNoEnd(trace)) {
        // A stopped or faulted run prints no result line.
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
        double x0 = v.X(c.x0), x1 = v.X(c.x0 + c.span_x), y0 = v.Y(c.y0 + c.span_y), y1 = v.Y(c.y0);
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
    // The view holds the known critical points of the function.
    const std::vector<MarkedPoint> landmarks = MarkedPoints(v, trace.run.objective);
    for (const auto& l : landmarks) {
        DrawMark(fig.out, l.mark);
        place.marks.push_back(MarkBox(l.mark));
    }
    for (const Mark* m : {&start_mark, &end_mark}) {
        DrawMark(fig.out, *m);
        place.marks.push_back(MarkBox(*m));
    }
    // The end and the start first: they must find room.
    const char* end_word = ReachedNoEnd(trace) ? "last point" : "end";
    Label(fig, place, panel, end_mark,
          Formatted("%s (%g, %g) after %s", end_word, trace.end[0], trace.end[1], Iterations(trace.run.N).c_str()));
    Label(fig, place, panel, start_mark, Formatted("start (%g, %g)", start.x, start.y));
    for (const auto& l : landmarks)
        if (!l.text.empty())
            Label(fig, place, panel, l.mark, l.text);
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
    std::vector<Named> points = {
        {trace.end[0], trace.end[1], Shape::dot, kEndColour, ReachedNoEnd(trace) ? "last point" : "end"},
        {start.x, start.y, Shape::dot, kStartColour, "start"},
    };
    const std::vector<Landmark> known = KnownPoints(trace.run.objective);
    for (const Landmark& l : known)
        points.push_back({l.x, l.y, ShapeOf(l.kind), ColourOf(l.kind), l.label});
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

// The colour bar under the main panel, on the scale of the levels: its
// labelled decades on a logarithmic scale, or round values on an even one.
void ColourBar(Figure& fig, const Trace& trace, const Plan& plan)
{
    const Box& f = plan.whole.frame;
    const ColourScale& c = plan.colours;
    const double caption_base = Bottom(f) + 66;
    const bool log = plan.whole_levels.log;
    const std::string name = FunctionName(trace.run.objective);
    std::string caption = name + " at the contour lines, on a logarithmic scale";
    if (!log) {
        const Levels& w = plan.whole_levels;
        const Levels& z = plan.close_levels;
        caption = w.first > w.last ? name + " is constant over the view: no contour lines"
                                   : name + " at the contour lines, every " + Formatted("%g", w.step);
        if (plan.has_close && z.first <= z.last)
            caption += ", every " + Formatted("%g", z.step) + " in the close-up";
    }
    fig.Text(f.x, caption_base, Style{kLabelSize, Font::sans, "#222"}, caption, "caption");
    // A function without lines has no scale to show.
    const bool lines = log || plan.whole_levels.first <= plan.whole_levels.last ||
                       (plan.has_close && plan.close_levels.first <= plan.close_levels.last);
    if (!lines)
        return;
    const Box bar{f.x, caption_base + 8, f.width, 12};
    fig.Panel("colour bar", bar);
    fig.out += Formatted(
        "<rect class=\"colour-bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"url(#levels)\" "
        "stroke=\"#888\" stroke-width=\"0.6\"/>\n",
        bar.x, bar.y, bar.width, bar.height);
    Style label = kTickStyle;
    label.anchor = Anchor::middle;
    auto tick = [&](double at, const std::string& text) {
        double x = bar.x + (at - c.lo) / (c.hi - c.lo) * bar.width;
        fig.out += Formatted("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444\"/>\n", x, bar.y, x,
                             Bottom(bar) + 4);
        fig.Text(x, Bottom(bar) + 17, label, text, "colour-label");
    };
    if (log) {
        for (int k : Decades(c.lo, c.hi, bar.width))
            tick(k, PowerOfTen(k));
    } else {
        for (const Tick& t : Ticks(c.lo, c.hi - c.lo, bar.width, true))
            tick(t.value, t.text);
    }
}

// The definitions the drawing refers to: the clipping of the panels, the
// gradient of the colour bar and the dot of the path.
std::string Definitions(const Plan& plan)
{
    const Box& f = plan.whole.frame;
    const Box& c = plan.close.frame;
    std::string out =
        Formatted("<clipPath id=\"main-clip\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/></clipPath>",
                  f.x, f.y, f.width, f.height);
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
        "markerUnits=\"userSpaceOnUse\"><circle cx=\"3\" cy=\"3\" r=\"2.2\" fill=\"%s\"/></marker>",
        kEndColour);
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
    DrawLegend(fig, plan.legend, plan.entries);
    ColourBar(fig, trace, plan);

    const double height = CanvasHeight(fig);
    if (layout != nullptr) {
        *layout = std::move(fig.layout);
        layout->width = plan.width;
        layout->height = height;
    }
    return SvgDocument(plan.width, height, Definitions(plan), fig.out);
}
