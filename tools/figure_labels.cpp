// Marks of points of the plane, and their labels placed where they meet no other mark or label.
#include "figure.h"
#include "objective.h"

#include <algorithm>

namespace {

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

std::vector<::Landmark> KnownPoints(const TypedObjective* objective)
{
    if (objective == nullptr)
        return {{-1, 1, LandmarkKind::kMinimum, "minimum (-1, 1)"},
                {1, 1, LandmarkKind::kMinimum, "minimum (1, 1)"},
                {0, 0, LandmarkKind::kSaddle, "saddle (0, 0)"}};
    if (objective->classic() == nullptr)
        return {};
    const auto landmarks = objective->classic()->landmarks;
    return std::vector<::Landmark>(landmarks.begin(), landmarks.end());
}

Shape ShapeOf(LandmarkKind kind)
{
    return kind == LandmarkKind::kMinimum  ? Shape::dot
           : kind == LandmarkKind::kSaddle ? Shape::diamond
                                           : Shape::triangle;
}

const char* ColourOf(LandmarkKind kind)
{
    return kind == LandmarkKind::kMinimum  ? kMinimumColour
           : kind == LandmarkKind::kSaddle ? kSaddleColour
                                           : kMaximumColour;
}

std::vector<MarkedPoint> MarkedPoints(const View& v, const TypedObjective* objective)
{
    std::vector<MarkedPoint> out;
    if (objective == nullptr) {
        // Jn's two minima share a label where they make one dot.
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
    for (const ::Landmark& l : KnownPoints(objective)) {
        if (!InView(v, l.x, l.y))
            continue;
        const Mark m{v.X(l.x), v.Y(l.y), ShapeOf(l.kind), ColourOf(l.kind)};
        // A point on the mark of one before it has no label of its own.
        const bool hidden = std::any_of(out.begin(), out.end(), [&](const MarkedPoint& p) {
            return std::hypot(p.mark.x - m.x, p.mark.y - m.y) < 14;
        });
        out.push_back({m, hidden ? "" : l.label});
    }
    return out;
}

void DrawMark(std::string& out, const Mark& m)
{
    if (m.shape == Shape::dot)
        out += Formatted("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\" fill=\"%s\" stroke=\"#fff\" stroke-width=\"1.5\"/>\n",
                         m.x, m.y, m.colour);
    else if (m.shape == Shape::diamond)
        out += Formatted("<path d=\"M%.1f %.1fl6 6l-6 6l-6 -6z\" fill=\"%s\" stroke=\"#fff\" stroke-width=\"1.5\"/>\n",
                         m.x, m.y - 6, m.colour);
    else
        out += Formatted("<path d=\"M%.1f %.1fl7 12l-14 0z\" fill=\"%s\" stroke=\"#fff\" stroke-width=\"1.5\"/>\n", m.x,
                         m.y - 7, m.colour);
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
