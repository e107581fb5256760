// descent-map: where the descent of descent goes from every cell of a window,
// as a picture and a CSV; a share of it for one machine; the merge of shares.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "formatted.h"
#include "map.h"
#include "map_csv.h"
#include "map_figure.h"
#include "map_options.h"
#include "map_picture.h"
#include "objective.h"
#include "output_file.h"
#include "standard_output.h"
#include "version.h"

namespace {

// The progress line: rows done, descents a second and the time left,
// rewritten in place on the terminal. A terminal that cannot clear to the end
// of a line (TERM dumb or unset) gets blanks over what a longer line left.
class ProgressLine {
public:
    ProgressLine()
    {
        const char* term = std::getenv("TERM");
        clears_ = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
    }

    void Show(const Progress& p, int width)
    {
        const double rate = p.seconds > 0 ? static_cast<double>(p.cells_done) / p.seconds : 0;
        std::string text;
        if (p.rows_done == p.rows) {
            text = Formatted("descent-map: %d of %d rows, %.0f descents/s, done in %.1f s", p.rows_done, p.rows, rate,
                             p.seconds);
        } else {
            std::string left = "time left unknown";
            if (rate > 0) {
                const double seconds = static_cast<double>(p.rows - p.rows_done) * width / rate;
                left = seconds < 120 ? Formatted("%.0f s left", seconds) : Formatted("%.0f min left", seconds / 60);
            }
            text =
                Formatted("descent-map: %d of %d rows, %.0f descents/s, %s", p.rows_done, p.rows, rate, left.c_str());
        }
        std::string line = "\r" + text;
        if (clears_)
            line += "\033[K";
        else if (text.size() < shown_)
            line.append(shown_ - text.size(), ' ');
        shown_ = text.size();
        const bool done = p.rows_done == p.rows;
        if (done)
            line += '\n';
        // An interrupt ends the line before the program stops.
        open_ = !done;
        SetLineOpen(open_);
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }

    // A map that ended early leaves no line unfinished.
    ~ProgressLine()
    {
        if (open_)
            std::fputs("\n", stderr);
        SetLineOpen(false);
    }

private:
    bool clears_;
    bool open_ = false;
    std::size_t shown_ = 0;  // characters of the line shown last
};

}  // namespace

int main(int argc, char** argv)
{
    MapOptions options;
    std::string error;
    if (!ParseMapOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (options.ask != Ask::run) {
        std::fputs(options.ask == Ask::help ? MapUsage() : VersionText("descent-map").c_str(), stdout);
        return StandardOutputWritten("descent-map") ? 0 : 1;
    }

    // The map: from the options, or from the headers of the parts.
    MapGrid grid = options.grid;
    std::string version = kVersion;
    std::vector<std::string> ordered;
    CsvHead head;
    std::unique_ptr<TypedObjective> merged;  // the parts' function
    if (options.merge) {
        if (!CheckParts(options.parts, head, ordered, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // The parts' headers have been read: their function reads.
        if (!ReadObjective(head.function, head.gradient, merged, error)) {
            std::fprintf(stderr, "descent-map: %s\n", error.c_str());
            return 1;
        }
        head.grid.objective = merged.get();
        grid = head.grid;
        version = head.version;
    }
    if (options.function.List()) {
        std::fputs(ClassicsList().c_str(), stdout);
        return StandardOutputWritten("descent-map") ? 0 : 1;
    }

    CleanUpOnSignals();
    OutputFile csv;
    OutputFile png;
    OutputFile svg;
    if ((!options.csv.empty() && !csv.Open(options.csv, error)) ||
        (!options.png.empty() && !png.Open(options.png, error)) ||
        (!options.svg.empty() && !svg.Open(options.svg, error))) {
        std::fprintf(stderr, "descent-map: %s\n", error.c_str());
        return 1;
    }
    std::optional<MapPicture> picture;
    if (png.IsOpen() || svg.IsOpen())
        picture.emplace(grid, options.iterations);
    std::string failure;  // of an output: "cannot write NAME: REASON"
    std::string text;
    if (csv.IsOpen())
        csv.Write(CsvHeader(version, grid, options.tiled ? &options.tile : nullptr));
    auto sink = [&](const std::vector<Cell>& row) {
        if (csv.IsOpen()) {
            text.clear();
            for (const Cell& cell : row)
                AppendCsvRow(text, cell);
            if (!csv.Write(text))
                return !csv.Failed(failure);
        }
        if (picture)
            for (const Cell& cell : row)
                picture->Add(cell);
        return true;
    };

    bool ok;
    if (options.merge) {
        ok = ReadParts(ordered, head, sink, error);
    } else {
        const bool show = !options.quiet && isatty(STDERR_FILENO);
        const int threads = options.threads > 0 ? options.threads : UsableCores();
        ProgressLine line;
        ok = ComputeRows(grid, TileRows(grid.height, options.tile), threads, sink, [&](const Progress& p) {
            if (show)
                line.Show(p, grid.width);
        });
    }
    if (ok && png.IsOpen())
        ok = picture->Write(png, failure);
    if (ok && svg.IsOpen()) {
        std::string figure;
        ok = MapSvg(*picture, figure, failure);
        if (!ok)
            failure = "cannot write " + svg.Name() + ": " + failure;
        else if (!svg.Write(figure))
            ok = !svg.Failed(failure);
    }
    // Every file is whole before any takes its place.
    for (OutputFile* out : {&csv, &png, &svg})
        if (ok && out->IsOpen())
            ok = out->Close(failure);
    ok = ok && csv.Place(failure) && png.Place(failure) && svg.Place(failure);
    if (!ok) {
        csv.Abandon();
        png.Abandon();
        svg.Abandon();
        if (!failure.empty())
            error = "descent-map: " + failure;
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
