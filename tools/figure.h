// The drawing that the figures of descent-plot and descent-map share: the SVG
// document, texts with the boxes they cover, views of the plane with axes and
// ticks, marks and the labels placed where they meet nothing else, the
// boundary of the definitions area, and legends.
#pragma once
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "classics.h"
#include "formatted.h"
#include "params.h"
#include "run.h"

class TypedObjective;

// A rectangle on the canvas in pixels, y downwards.
struct Box {
    double x, y, width, height;
};

// A text of the picture with the box it covers, as estimated from its font
// size and characters, and the panel it lies in (-1: outside every panel).
struct PlacedText {
    std::string kind;  // the class of the text element: "title", "label", "tick", ...
    std::string text;
    Box box;
    int panel;
};

struct PlacedPanel {
    std::string name;  // "main", "close-up", "legend", "colour bar", "map"
    Box box;
};

// Where the picture put its panels and texts.
struct Layout {
    double width = 0, height = 0;  // the canvas
    std::vector<PlacedPanel> panels;
    std::vector<PlacedText> texts;
};

// ---- Texts and their boxes

enum class Font { sans, bold, italic, mono };
enum class Anchor { start, middle, end };

struct Style {
    double size;
    Font font;
    const char* fill;
    Anchor anchor = Anchor::start;
};

// Font sizes, in pixels, and the free border of the canvas.
inline constexpr double kTitleSize = 18, kTextSize = 14, kTickSize = 12, kLabelSize = 13, kNameSize = 14;
inline constexpr double kLineStep = 20;  // baseline to baseline in a header
inline constexpr double kMargin = 20;

inline const Style kTickStyle{kTickSize, Font::sans, "#444"};
inline const Style kNameStyle{kNameSize, Font::italic, "#222"};

// The colours of the marked points of the plane and of the area's boundary.
inline const char* const kStartColour = "#1e8449";
inline const char* const kEndColour = "#c0392b";
inline const char* const kMinimumColour = "#2c3e50";
inline const char* const kSaddleColour = "#7f8c8d";
inline const char* const kMaximumColour = "#7d6608";
inline const char* const kAreaColour = "#27ae60";

// The code points of UTF-8 text.
std::vector<unsigned> CodePoints(const std::string& text);

// The advance of a text, never short of what a renderer draws.
double TextWidth(const std::string& text, double size, Font font);
// The box of a text drawn at (x, baseline y).
Box TextBox(double x, double y, const Style& s, const std::string& text);

bool Overlap(const Box& a, const Box& b, double gap = 0);
bool Within(const Box& inner, const Box& outer, double inset = 0);
inline double Right(const Box& b) { return b.x + b.width; }
inline double Bottom(const Box& b) { return b.y + b.height; }

// Coordinates as the file writes them, so that the boxes are those of the file.
inline double Tenth(double v) { return std::round(v * 10) / 10; }

// The SVG body and what it placed.
struct Figure {
    std::string out;
    Layout layout;

    int Panel(const char* name, const Box& box);
    void Text(double x, double y, const Style& s, const std::string& text, const char* kind, int panel = -1);
    // The lowest edge of everything placed so far.
    double Bottom() const;
};

// Words into lines no wider than width; a word wider than a line is cut.
std::vector<std::string> WrapWords(const std::string& text, double width, const Style& s);

// A line of a monospace font cut into pieces of at most columns characters,
// at a comma, an equals sign or a run of blanks where one comes, so that the
// pieces put together give the line back exactly.
std::vector<std::string> WrapColumns(const std::string& text, size_t columns);

// The parameters of a run as a header writes them, each number in the
// shortest text that reads back as the same double, and its search; with
// the original point when with_start.
std::string ParametersText(const Params& p, Search search, bool with_start);

// ---- Views, axes and ticks

// A window of the plane, from (x0, y0) across span_x and up span_y, drawn in
// a frame of the canvas.
struct View {
    double x0, y0, span_x, span_y;
    Box frame{0, 0, 0, 0};
    double X(double x) const { return frame.x + (x - x0) / span_x * frame.width; }
    double Y(double y) const { return frame.y + frame.height - (y - y0) / span_y * frame.height; }
};

bool InView(const View& v, double x, double y);

struct Tick {
    double value;
    std::string text;
};

// Ticks at a round step, 1, 2 or 5 times a power of ten over [lo, lo + span]
// drawn side pixels long: the finest at which neighbouring labels keep a
// gap, along x by their widths, along y by their height.
std::vector<Tick> Ticks(double lo, double span, double side, bool along_x);
// Whether two labels of the tick font centred apart pixels from each other
// along a line keep a gap between them.
bool KeepApart(double apart, const std::string& a, const std::string& b);
double WidestText(const std::vector<Tick>& ticks);
// Half the width of a tick's label, for the room it needs beyond its tick.
double HalfWidth(const Tick& t);

// Grid lines at the ticks, and the ticks' labels: below the frame, and to the
// left of it or, with labels_right, to its right.
void Axes(Figure& fig, const View& v, const std::vector<Tick>& xs, const std::vector<Tick>& ys, bool labels_right);
// The frame of a panel and the names of its axes; the y name goes at name_x.
void Frame(Figure& fig, const View& v, const char* stroke, double name_x);

// ---- Lines, marks and labels

struct Pixel {
    double x, y;
};

// The part of the segment from p to q inside box; false when it misses the box.
bool Clip(const Box& box, Pixel& p, Pixel& q);

enum class Shape { dot, diamond, triangle };

// A point of the plane marked in a panel.
struct Mark {
    double x, y;  // on the canvas
    Shape shape;
    const char* colour;
};

void DrawMark(std::string& out, const Mark& m);
Box MarkBox(const Mark& m);

// What the labels of one panel must keep clear of, and what they had better keep clear of.
struct Placement {
    Box panel{0, 0, 0, 0};
    std::vector<Box> marks;                         // never covered
    std::vector<std::pair<Pixel, Pixel>> segments;  // the path: crossed as seldom as can be
    std::vector<std::pair<Pixel, Pixel>> frames;    // a region's frame: crossed when it keeps a label near
    std::vector<std::pair<Pixel, Pixel>> faint;     // thin lines: crossed when it keeps a label near its mark
    std::vector<Box> placed;                        // the labels so far
};

// A known critical point of the function a figure shows, marked in a view,
// and its label (empty where another label names it too).
struct MarkedPoint {
    Mark mark;
    std::string text;
};

// The known critical points of the function that lie in the view, marked:
// of Jn (objective null) the minima (-1, 1) and (1, 1) and the saddle point
// (0, 0), in that order, the minima named by one label where they make one
// dot at the view's scale; of a classic its landmarks, a minimum as a dot, a
// saddle as a diamond and a maximum as a triangle, each labelled but where
// it falls on the mark of one before it; of any other function none.
std::vector<MarkedPoint> MarkedPoints(const View& v, const TypedObjective* objective);

// The known critical points of the function: Jn's minima (-1, 1) and (1, 1)
// and its saddle (0, 0), a classic's landmarks, or none.
std::vector<::Landmark> KnownPoints(const TypedObjective* objective);

// The mark of a critical point of that kind.
Shape ShapeOf(LandmarkKind kind);
const char* ColourOf(LandmarkKind kind);

// ---- The function shown

// The function as a title names it: "Jn = (y - x²)² + (1 - x²)²" for the
// built-in Jn, "himmelblau, f = (x² + y - 11)² + ..." for a classic, and
// "f = TEXT" for a typed one, its text as the library prints it, with the
// whole powers raised ("x^2" as "x²").
std::string FunctionTitle(const TypedObjective* objective);
// The text of the language with its whole powers raised: "x^-12" as "x⁻¹²";
// other exponents ("x^0.5", "2^x") stay as they are.
std::string RaisedPowers(const std::string& text);
// The name of the function in the texts of a figure: "Jn", the classic's
// name, or "f".
std::string FunctionName(const TypedObjective* objective);

// The widest a title makes its canvas; a longer title is wrapped.
inline constexpr double kTitleMostWidth = 900;

// A label on a white ground next to its mark, where it stays inside the
// panel and meets no mark and no other label; left out when there is no
// such place.
void Label(Figure& fig, Placement& p, int panel, const Mark& m, const std::string& text);

// ---- Contour lines and the area's boundary

// Values of a function on the corners of a grid of cells over a view.
struct Grid {
    int cells = 0;  // per side
    std::vector<double> f;
    double low = INFINITY, top = 0;  // least and greatest finite value
};

template <class F>
Grid Sample(const View& v, int cells, F value)
{
    Grid g;
    g.cells = cells;
    g.f.resize(static_cast<size_t>(cells + 1) * (cells + 1));
    const double step_x = v.span_x / cells, step_y = v.span_y / cells;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            double f = value(v.x0 + i * step_x, v.y0 + j * step_y);
            g.f[static_cast<size_t>(j) * (cells + 1) + i] = f;
            if (std::isfinite(f)) {
                g.low = std::min(g.low, f);
                g.top = std::max(g.top, f);
            }
        }
    return g;
}

// The line where the grid's function crosses level, by marching squares, as
// path data. A cell with a corner that is not a number is left out: the
// function has no value there.
std::string Isoline(const Grid& g, const View& v, double level);

// Whether the boundary of the definitions area, the circle of radius Uoo
// round the origin, shows in the view.
bool BoundaryInView(const View& v, double Uoo);
// The boundary where it enters the view, dashed.
void Boundary(std::string& out, const View& v, double Uoo);

// "10⁻⁶": a power of ten with its exponent raised.
std::string PowerOfTen(int k);
// The whole powers of ten in [lo, hi] (as exponents) that a scale width
// pixels long labels: every n-th, the least n at which the labels keep a gap.
std::vector<int> Decades(double lo, double hi, double width);

// ---- Legends

// A line of a legend: its symbol, drawn by symbol into the figure with the
// symbol's room starting at x and its middle at mid, and its text.
struct LegendEntry {
    std::function<void(std::string& out, double x, double mid)> symbol;
    std::string text;
};

inline constexpr double kLegendPad = 10, kLegendRow = 22, kSymbolWidth = 30;

// The size of a legend of these entries, its place still to be set.
Box LegendBox(const std::vector<LegendEntry>& entries);
// The legend in its box, as a panel of its own.
void DrawLegend(Figure& fig, const Box& legend, const std::vector<LegendEntry>& entries);

// The symbols of the marked points and of the boundary, for legends.
LegendEntry MarkEntry(Shape shape, const char* colour, std::string text);
LegendEntry BoundaryEntry(std::string text);

// The legend's lines for the known points of the function: Jn's as the
// figures have always named them ("minima of Jn, (-1, 1) and (1, 1)"), and
// for a classic one line for each kind of point it has ("minima of
// himmelblau", "maximum of himmelblau, (-0.271, -0.923)"); none for another
// function.
std::vector<LegendEntry> KnownPointEntries(const TypedObjective* objective);

// ---- The document

// The figure's canvas as wide as width and as high as what it placed.
double CanvasHeight(const Figure& fig);
// The SVG document of a canvas, with the definitions the body refers to.
std::string SvgDocument(double width, double height, const std::string& defs, const std::string& body);
