// descent-map: where the descent of descent goes from every cell of a window,
// as a picture and a CSV; a share of it for one machine; the merge of shares.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "formatted.h"
#include "map.h"
#include "map_csv.h"
#include "map_options.h"
#include "map_picture.h"
#include "version.h"

namespace {

// The temporary files not yet renamed into place, for the signal handler to
// remove: an interrupted map leaves nothing behind.
constexpr int kMaxOutputs = 2;
constexpr size_t kPathRoom = 4096;
char pending[kMaxOutputs][kPathRoom];
volatile std::sig_atomic_t pending_set[kMaxOutputs];

void OnSignal(int signal)
{
    for (int i = 0; i < kMaxOutputs; ++i)
        if (pending_set[i])
            unlink(pending[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A file written under a temporary name beside its place and renamed there
// once it is whole; "-" is standard output, written as it comes.
class Output {
public:
    explicit Output(int slot) : slot_(slot) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { Abandon(); }

    bool Open(const std::string& path, std::string& error)
    {
        path_ = path;
        if (path == "-") {
            file_ = stdout;
            return true;
        }
        struct stat seen;
        if (stat(path.c_str(), &seen) == 0 && S_ISDIR(seen.st_mode)) {
            error = "descent-map: " + path + ": is a directory";
            return false;
        }
        temp_ = path + ".XXXXXX";
        if (temp_.size() >= kPathRoom) {
            error = "descent-map: " + path + ": the name is too long";
            return false;
        }
        std::memcpy(pending[slot_], temp_.c_str(), temp_.size() + 1);
        int fd = mkstemp(pending[slot_]);
        if (fd < 0) {
            error = "descent-map: cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        temp_ = pending[slot_];
        pending_set[slot_] = 1;
        // mkstemp makes the file private; the map gets the usual mode.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            close(fd);
            error = "descent-map: cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }

    std::FILE* File() const { return file_; }
    const std::string& Path() const { return path_; }

    // Writes out and closes the file; it stays under its temporary name.
    bool Close(std::string& error)
    {
        if (file_ == stdout) {
            file_ = nullptr;
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                error = "descent-map: cannot write to standard output";
                return false;
            }
            return true;
        }
        bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && fsync(fileno(file_)) == 0;
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (!ok)
            error = "descent-map: cannot write " + path_ + ": " + std::strerror(errno);
        return ok;
    }

    // Moves the closed file into place.
    bool Place(std::string& error)
    {
        if (!pending_set[slot_])
            return true;
        if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
            error = "descent-map: cannot write " + path_ + ": " + std::strerror(errno);
            return false;
        }
        pending_set[slot_] = 0;
        return true;
    }

    // Closes the file and removes what was written of it.
    void Abandon()
    {
        if (file_ != nullptr && file_ != stdout)
            std::fclose(file_);
        file_ = nullptr;
        if (pending_set[slot_]) {
            unlink(temp_.c_str());
            pending_set[slot_] = 0;
        }
    }

private:
    int slot_;
    std::string path_;
    std::string temp_;
    std::FILE* file_ = nullptr;
};

// The progress line: rows done, descents a second and the time left,
// rewritten in place on the terminal.
void ShowProgress(const Progress& p, int width)
{
    const double rate = p.seconds > 0 ? static_cast<double>(p.cells_done) / p.seconds : 0;
    if (p.rows_done == p.rows) {
        std::fprintf(stderr, "\rdescent-map: %d of %d rows, %.0f descents/s, done in %.1f s\033[K\n", p.rows_done,
                     p.rows, rate, p.seconds);
        return;
    }
    std::string left = "time left unknown";
    if (rate > 0) {
        const double seconds = static_cast<double>(p.rows - p.rows_done) * width / rate;
        left = seconds < 120 ? Formatted("%.0f s left", seconds) : Formatted("%.0f min left", seconds / 60);
    }
    std::fprintf(stderr, "\rdescent-map: %d of %d rows, %.0f descents/s, %s\033[K", p.rows_done, p.rows, rate,
                 left.c_str());
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    MapOptions options;
    std::string error;
    if (!ParseMapOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (options.help || options.version) {
        if (options.help)
            std::fputs(MapUsage(), stdout);
        else
            std::printf("descent-map %s\n", kVersion);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "descent-map: cannot write to standard output\n");
            return 1;
        }
        return 0;
    }

    // The map: from the options, or from the headers of the parts.
    MapGrid grid = options.grid;
    std::string version = kVersion;
    std::vector<std::string> ordered;
    if (options.merge) {
        CsvHead head;
        if (!CheckParts(options.parts, head, ordered, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        grid = head.grid;
        version = head.version;
    }

    for (int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, OnSignal);
    Output csv(0);
    Output png(1);
    if ((!options.csv.empty() && !csv.Open(options.csv, error)) ||
        (!options.png.empty() && !png.Open(options.png, error))) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::optional<MapPicture> picture;
    if (png.File() != nullptr)
        picture.emplace(grid);
    std::string text;
    if (csv.File() != nullptr) {
        text = CsvHeader(version, grid, options.tiled ? &options.tile : nullptr);
        std::fwrite(text.data(), 1, text.size(), csv.File());
    }
    auto sink = [&](const std::vector<Cell>& row) {
        if (csv.File() != nullptr) {
            text.clear();
            for (const Cell& cell : row)
                AppendCsvRow(text, cell);
            if (std::fwrite(text.data(), 1, text.size(), csv.File()) != text.size()) {
                error = "descent-map: cannot write " + csv.Path() + ": " + std::strerror(errno);
                return false;
            }
        }
        if (picture)
            for (const Cell& cell : row)
                picture->Add(cell);
        return true;
    };

    bool ok;
    if (options.merge) {
        ok = ReadParts(ordered, CsvHead{version, grid, Tile{}, false}, sink, error);
    } else {
        const bool show = !options.quiet && isatty(STDERR_FILENO);
        const int threads = options.threads > 0 ? options.threads : UsableCores();
        ok = ComputeRows(grid, TileRows(grid.height, options.tile), threads, sink, [&](const Progress& p) {
            if (show)
                ShowProgress(p, grid.width);
        });
    }
    if (ok && picture && !picture->Write(png.File(), error)) {
        error = "descent-map: cannot write " + png.Path() + ": " + error;
        ok = false;
    }
    // Both files are whole before either takes its place.
    if (ok && csv.File() != nullptr)
        ok = csv.Close(error);
    if (ok && png.File() != nullptr)
        ok = png.Close(error);
    ok = ok && csv.Place(error) && png.Place(error);
    if (!ok) {
        csv.Abandon();
        png.Abandon();
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
