// The explorer page's C API over the library: the descent and its trace,
// one iteration's line search done again with every scan point and cut, the
// contours' values, and descent-map's cells and colours.
#include "explorer_api.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fault_report.h"
#include "line_search.h"
#include "main_module.h"
#include "map.h"
#include "map_shades.h"
#include "min_lib1.h"
#include "params.h"
#include "plot.h"
#include "ray.h"
#include "run.h"

namespace {

// The scans the page walks again point by point; a longer one keeps only
// its bracket ends.
constexpr double kScanWalk = 1 << 24;

struct Fields {
    std::string message[kFields];
    double value[kFields] = {};
};
Fields fields;

Trace last;  // the last run
std::string result_line, ending_text, message, csv, svg;
bool texts_made = false;

std::vector<double> scan;  // step length and J of each scan point kept
double scan_total = 0;
std::vector<double> cuts;
double step = 0;  // the step the search of the iteration handed back

Search SearchOf(int search) { return search == 1 ? Search::dichotomy : Search::golden; }

// The ray of iteration k of the last run: from the point it started from,
// along its gradient.
Ray RayOf(int k)
{
    const TraceRow& from = last.rows[static_cast<size_t>(k - 1)];
    const double u[2] = {from.x, from.y};
    return LineFrom<Ray>(u);
}

// A line along a ray that keeps the scan points it evaluates: the scan over
// it makes every shift of the plain method, one evaluation each, and keeps
// the first kScanKept points and then the latest kScanKept.
struct Walked {
    Ray ray;
    std::vector<double>* points;  // a ring of pairs once it is full
    std::uint64_t* count;

    double operator()(double alf) const
    {
        const double value = ray(alf);
        const auto at = static_cast<size_t>(*count % kScanKept) * 2;
        if (points->size() < 2 * static_cast<size_t>(kScanKept)) {
            points->push_back(alf);
            points->push_back(value);
        } else {
            (*points)[at] = alf;
            (*points)[at + 1] = value;
        }
        ++*count;
        return value;
    }
};

// The scan points of iteration k in their order, by the plain scan over a
// walked line.
void WalkScan(const Ray& ray, const Params& p)
{
    std::vector<double> ring;
    std::uint64_t count = 0;
    Work work;
    {
        line::Counted<Walked> J(Walked{ray, &ring, &count}, work);
        line::Bracket s{0, 0};
        line::Scan(J, p.h, p.Uoo, s);
    }
    // The ring's oldest pair first.
    const size_t start = count > static_cast<std::uint64_t>(kScanKept) ? static_cast<size_t>(count % kScanKept) : 0;
    scan.clear();
    for (size_t i = 0; i < ring.size() / 2; ++i) {
        const size_t at = (start + i) % (ring.size() / 2) * 2;
        scan.push_back(ring[at]);
        scan.push_back(ring[at + 1]);
    }
}

const char* Text(const std::string& s) { return s.c_str(); }

// descent-map's grid of w by h cells over [x0, x1] by [y0, y1].
MapGrid GridOver(double x0, double x1, double y0, double y1, int w, int h)
{
    MapGrid grid;
    grid.x[0] = x0;
    grid.x[1] = x1;
    grid.y[0] = y0;
    grid.y[1] = y1;
    grid.width = w;
    grid.height = h;
    return grid;
}

}  // namespace

extern "C" {

int explorer_read(const char* e, const char* h, const char* uoo, const char* x, const char* y)
{
    const char* texts[kFields] = {e, h, uoo, x, y};
    int refused = 0;
    for (int i = 0; i < kFields; ++i) {
        fields.message[i].clear();
        double value = 0;
        if (!ParseNumber(texts[i], value)) {
            fields.message[i] = std::string(1, '\'').append(texts[i]).append("' is not a number");
            ++refused;
            continue;
        }
        fields.value[i] = value;
        // Each value checked in a block of defaults, so that its refusal is its own.
        Params p;
        double* target[kFields] = {&p.e, &p.h, &p.Uoo, &p.u0[0], &p.u0[1]};
        *target[i] = value;
        std::vector<Refusal> r = Refusals(p);
        if (!r.empty()) {
            fields.message[i] = "descent: " + RefusalText(r.front());
            ++refused;
        }
    }
    return refused;
}

const char* explorer_field_message(int field) { return Text(fields.message[field]); }

double explorer_field_value(int field) { return fields.value[field]; }

int explorer_run(double e, double h, double uoo, double x, double y, int search)
{
    last = RecordDescent(Params{e, h, uoo, {x, y}}, SearchOf(search));
    texts_made = false;
    csv.clear();
    svg.clear();
    return static_cast<int>(last.rows.size());
}

}  // extern "C"

namespace {

// The texts of the last run, made when first asked for.
void MakeTexts()
{
    if (texts_made)
        return;
    texts_made = true;
    const RunContext& r = last.run;
    result_line = r.end == Ending::stopped || r.end == Ending::fault ? "" : ResultLine(last);
    ending_text = EndingText(last);
    switch (r.end) {
    case Ending::stopped: message = "descent: " + StopText(r); break;
    case Ending::cycle: message = "descent: " + CycleText(r); break;
    case Ending::fault:
        message = std::string(kFaultReportBefore).append(FaultKindOfFlags(r.faults)).append(kFaultReportAfter);
        message.pop_back();  // the last new line
        break;
    default: message.clear();
    }
}

}  // namespace

extern "C" {

const double* explorer_trace()
{
    static std::vector<double> table;
    table.clear();
    for (const TraceRow& row : last.rows)
        table.insert(table.end(), {static_cast<double>(row.iteration), row.x, row.y, row.jn, row.g0, row.g1, row.alp,
                                   row.a, row.b, static_cast<double>(row.evaluations), static_cast<double>(row.made)});
    return table.data();
}

const char* explorer_result_line()
{
    MakeTexts();
    return Text(result_line);
}

const char* explorer_ending() { return EndingName(last.run.end); }

const char* explorer_ending_text()
{
    MakeTexts();
    return Text(ending_text);
}

const char* explorer_message()
{
    MakeTexts();
    return Text(message);
}

int explorer_iterations() { return last.run.N; }

double explorer_evaluations() { return static_cast<double>(last.run.work.method); }

double explorer_made() { return static_cast<double>(last.run.work.made); }

const char* explorer_csv()
{
    if (csv.empty())
        csv = TraceCsv(last);
    return Text(csv);
}

const char* explorer_svg()
{
    if (svg.empty())
        svg = TraceSvg(last);
    return Text(svg);
}

int explorer_iteration(int k)
{
    scan.clear();
    cuts.clear();
    scan_total = 0;
    step = 0;
    if (k < 1 || k >= static_cast<int>(last.rows.size()))
        return 0;
    const Ray ray = RayOf(k);
    const RunContext& r = last.run;
    // The scan as the run made it, then its points again where there are
    // few enough to walk.
    RunContext run;
    run.p = r.p;
    FindSegm(run, ray);
    scan_total = static_cast<double>(run.work.method);
    if (scan_total <= kScanWalk) {
        WalkScan(ray, r.p);
    } else {
        for (double end : {run.a, run.b})
            scan.insert(scan.end(), {end, ray(end)});
    }
    line::Counted<Ray> J(ray, run.work);
    auto keep = [](const line::Cut& c) {
        cuts.insert(cuts.end(), {static_cast<double>(c.points), c.t[0], c.Jt[0], c.t[1], c.Jt[1], c.a1, c.b1, c.kept});
    };
    if (r.search == Search::dichotomy)
        line::Dichotomy(J, run.a, run.b, r.p.e, step, keep);
    else
        line::GoldenSection(J, run.a, run.b, r.p.e, step, keep);
    return static_cast<int>(scan.size() / 2);
}

const double* explorer_scan() { return scan.data(); }

double explorer_scan_total() { return scan_total; }

double explorer_step() { return step; }

int explorer_cuts() { return static_cast<int>(cuts.size() / kCutColumns); }

const double* explorer_cut_data() { return cuts.data(); }

void explorer_line(double x, double y, const double* alf, int n, double* out)
{
    const double u[2] = {x, y};
    const Ray ray = LineFrom<Ray>(u);
    for (int i = 0; i < n; ++i)
        out[i] = ray(alf[i]);
}

void explorer_jn_grid(double x0, double x1, double y0, double y1, int w, int h, double* out)
{
    const MapGrid grid = GridOver(x0, x1, y0, y1, w, h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            double u[2];
            CellStart(grid, row, col, u);
            out[row * w + col] = Jn(u);
        }
}

int explorer_map_row(double e, double h, double uoo, int search, double x0, double x1, double y0, double y1, int w,
                     int hgt, int row, std::uint8_t* where, std::int32_t* n)
{
    MapGrid grid = GridOver(x0, x1, y0, y1, w, hgt);
    grid.params = Params{e, h, uoo, {0, 0}};
    grid.search = SearchOf(search);
    int largest = 0;
    for (int col = 0; col < w; ++col) {
        double start[2];
        CellStart(grid, row, col, start);
        const Cell cell = DescendCell(grid, row, col, start);
        where[col] = static_cast<std::uint8_t>(WhereItWent(cell));
        n[col] = cell.N;
        largest = std::max(largest, cell.N);
    }
    return largest;
}

void explorer_cell_start(double x0, double x1, double y0, double y1, int w, int hgt, int row, int col, double* out)
{
    CellStart(GridOver(x0, x1, y0, y1, w, hgt), row, col, out);
}

void explorer_map_colours(const std::uint8_t* where, const std::int32_t* n, int count, int top, std::uint8_t* rgba)
{
    for (int i = 0; i < count; ++i) {
        const Rgb c = CellColour(static_cast<Destination>(where[i]), n[i], top);
        std::copy(c.begin(), c.end(), rgba + 4 * i);
        rgba[4 * i + 3] = 255;
    }
}

int explorer_scale_top(int largest_n) { return ScaleTop(largest_n); }

int explorer_destinations() { return kDestinations; }

const char* explorer_destination_name(int where) { return DestinationName(static_cast<Destination>(where)); }
}
