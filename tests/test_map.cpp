// descent-map: every cell is the program's descent, the outputs do not depend
// on the threads or the tiles, and bad input or parts leave nothing written.
#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fault_report.h"
#include "files.h"
#include "map.h"
#include "map_csv.h"
#include "map_options.h"
#include "map_picture.h"
#include "min_lib2.h"
#include "ray.h"
#include "run.h"

namespace {

class MapCommand : public InOwnDirectory {
protected:
    struct Outcome {
        int status;
        std::string out, err;
    };
    // Runs descent-map with the arguments, standard error into a file.
    Outcome Map(const std::string& args)
    {
        const std::string out = dir_ + "stdout", err = dir_ + "stderr";
        std::string command = std::string("cd '") + dir_ + "' && '" + DESCENT_MAP_BINARY + "' " + args + " >'" + out +
                              "' 2>'" + err + "'";
        int raw = std::system(command.c_str());
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
        std::remove(out.c_str());
        std::remove(err.c_str());
        return o;
    }
};

// Two doubles are the same when their bits are, or when both are not numbers.
bool Same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (a != a && b != b);
}

// The cells of a CSV file, after its header.
std::vector<Cell> CellsOf(const std::string& path, CsvHead& head)
{
    std::vector<Cell> cells;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    EXPECT_NE(in, nullptr) << path;
    if (in == nullptr)
        return cells;
    int line;
    std::string error;
    EXPECT_TRUE(ReadCsvHead(in, head, line, error)) << error;
    Cell cell;
    while (ReadCsvCell(in, cell, error))
        cells.push_back(cell);
    EXPECT_EQ(error, "");
    std::fclose(in);
    return cells;
}

// Maps small enough for a test, each with the endings it is there for.
struct MapCase {
    const char* name;
    const char* args;
    std::set<Ending> endings;
};

const MapCase kMaps[] = {
    {"both minima", "--size 32,24", {Ending::converged}},
    {"cycles and the area",
     "--x -3,3 --y -3,3 --size 40,40 --e 1e-16 --uoo 2.5",
     {Ending::converged, Ending::cycle, Ending::left_area}},
    {"faults and a stalled scan",
     "--x -3e155,3e155 --y -1e155,1e155 --size 3,5 --uoo 1e20",
     {Ending::fault, Ending::stopped}},
    {"the saddle", "--x -1,1 --y -1,1 --size 5,5 --uoo 1e20", {Ending::converged, Ending::stopped}},
};

TEST_F(MapCommand, EveryCellIsTheDescentOfTheProgramFromItsCentre)
{
    for (const MapCase& c : kMaps) {
        Outcome o = Map(std::string(c.args) + " --threads 3 --csv map.csv");
        ASSERT_EQ(o.status, 0) << c.name << ": " << o.err;
        EXPECT_EQ(o.err, "") << c.name;
        CsvHead head;
        std::vector<Cell> cells = CellsOf(dir_ + "map.csv", head);
        const MapGrid& g = head.grid;
        ASSERT_EQ(cells.size(), static_cast<size_t>(g.width) * g.height) << c.name;
        std::set<Ending> seen;
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            const std::string where = std::string(c.name) + ", cell " + std::to_string(i);
            ASSERT_EQ(cell.row, static_cast<int>(i) / g.width) << where;
            ASSERT_EQ(cell.col, static_cast<int>(i) % g.width) << where;
            // The centre, with the window's edges and the cell's place taken
            // from the header alone.
            double start[2] = {
                g.x[0] + (g.x[1] - g.x[0]) / g.width * (cell.col + 0.5),
                g.y[1] - (g.y[1] - g.y[0]) / g.height * (cell.row + 0.5),
            };
            EXPECT_EQ(cell.start[0], start[0]) << where;
            EXPECT_EQ(cell.start[1], start[1]) << where;

            RunContext run;
            run.p = g.params;
            run.p.u0[0] = start[0];
            run.p.u0[1] = start[1];
            double end[2];
            double jn = Descend<MethodLine>(run, run.p.u0, end);
            EXPECT_TRUE(Same(cell.end[0], end[0]) && Same(cell.end[1], end[1])) << where;
            if (run.end != Ending::stopped) {
                EXPECT_TRUE(Same(cell.jn, jn)) << where;
            }
            EXPECT_EQ(cell.N, run.N) << where;
            EXPECT_EQ(cell.ending, run.end) << where;
            EXPECT_EQ(cell.stop, run.work.stop) << where;
            EXPECT_EQ(cell.cycle, run.cycle) << where;
            if (run.end == Ending::fault) {
                EXPECT_STREQ(cell.fault, FaultKindOfFlags(run.faults)) << where;
            } else {
                EXPECT_EQ(cell.fault, nullptr) << where;
            }
            EXPECT_EQ(cell.made, run.work.made) << where;
            seen.insert(cell.ending);
        }
        EXPECT_EQ(seen, c.endings) << c.name;
    }
}

// The maps of the thread and tile tests: between them every way to end, and
// ends that are infinite or not a number.
const char* const kMixed[] = {
    "--x -3,3 --y -2.5,3.5 --size 36,23 --e 1e-16 --uoo 2.5",
    "--x -3e155,3e155 --y -1e155,1e155 --size 3,5 --uoo 1e20",
};

TEST_F(MapCommand, OneThreadAndManyWriteTheSameBytes)
{
    for (const char* args : kMixed) {
        Outcome one = Map(std::string(args) + " --threads 1 --csv one.csv --png one.png");
        Outcome many = Map(std::string(args) + " --threads 7 --csv=many.csv --png=many.png");
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(many.status, 0) << many.err;
        EXPECT_EQ(one.err + many.err + one.out + many.out, "") << args;
        EXPECT_EQ(Slurp(dir_ + "one.csv"), Slurp(dir_ + "many.csv")) << args;
        EXPECT_EQ(Slurp(dir_ + "one.png"), Slurp(dir_ + "many.png")) << args;
        // Only the two files: no temporary file is left behind.
        EXPECT_EQ(Entries(dir_).size(), 4u) << args;
    }
}

TEST_F(MapCommand, FourTilesThroughGnuParallelMergeIntoTheWholeMap)
{
    for (const char* args : kMixed) {
        Outcome whole = Map(std::string(args) + " --csv whole.csv --png whole.png");
        ASSERT_EQ(whole.status, 0) << whole.err;
        std::string tiles = std::string("cd '") + dir_ + "' && '" + DESCENT_PARALLEL + "' --will-cite -j4 \"'" +
                            DESCENT_MAP_BINARY + "' " + args + " --tile {}/4 --csv tile{}.csv\" ::: 0 1 2 3";
        ASSERT_EQ(std::system(tiles.c_str()), 0) << tiles;
        Outcome merged = Map("--merge tile2.csv tile0.csv tile3.csv tile1.csv --png merged.png --csv merged.csv");
        ASSERT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(merged.err, "");
        EXPECT_EQ(Slurp(dir_ + "merged.csv"), Slurp(dir_ + "whole.csv")) << args;
        EXPECT_EQ(Slurp(dir_ + "merged.png"), Slurp(dir_ + "whole.png")) << args;
        // Each part says which share it holds.
        EXPECT_NE(Slurp(dir_ + "tile1.csv").find("\n# tile=1/4 rows="), std::string::npos);
    }
}

TEST_F(MapCommand, MergeRefusesPartsThatDoNotMakeOneMapAndWritesNothing)
{
    const std::string args = "--size 6,8 --uoo 3";
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(Map(args + " --tile " + std::to_string(k) + "/4 --csv tile" + std::to_string(k) + ".csv").status, 0);
    ASSERT_EQ(Map(args + " --e 1e-5 --tile 1/4 --csv other_e.csv").status, 0);
    ASSERT_EQ(Map(args + " --tile 1/3 --csv third.csv").status, 0);
    ASSERT_EQ(Map("--size 6,8 --csv whole.csv").status, 0);
    std::ofstream(dir_ + "copy1.csv", std::ios::binary) << Slurp(dir_ + "tile1.csv");
    // A part cut short, one with a cell out of place, and one that is no CSV of a map.
    std::string part2 = Slurp(dir_ + "tile2.csv");
    std::ofstream(dir_ + "short.csv", std::ios::binary) << part2.substr(0, part2.rfind('\n', part2.size() - 2) + 1);
    std::string swapped = part2;
    swapped.replace(swapped.find("\n4,1,"), 5, "\n4,2,");
    std::ofstream(dir_ + "swapped.csv", std::ios::binary) << swapped;
    std::ofstream(dir_ + "notes.csv", std::ios::binary) << "x,y\n1,2\n";
    const std::vector<std::string> before = Entries(dir_);

    struct Case {
        const char* parts;
        const char* message;
    };
    const Case cases[] = {
        {"tile0.csv tile1.csv tile3.csv", "descent-map: the map is not complete: no part holds tile 2/4\n"},
        {"tile0.csv tile1.csv tile2.csv copy1.csv tile3.csv",
         "descent-map: tile1.csv and copy1.csv both hold tile 1/4\n"},
        {"tile0.csv other_e.csv tile2.csv tile3.csv",
         "descent-map: other_e.csv is of another map: its e=1e-05 differs from tile0.csv's e=1e-06\n"},
        {"tile0.csv whole.csv",
         "descent-map: whole.csv is of another map: its uoo=1000 differs from tile0.csv's uoo=3\n"},
        {"tile0.csv third.csv tile2.csv tile3.csv",
         "descent-map: third.csv is tile 1/3, but tile0.csv is one of 4 tiles\n"},
        {"tile0.csv tile1.csv short.csv tile3.csv",
         "descent-map: short.csv: it ends before cell 5,5: the part is not complete\n"},
        {"tile0.csv tile1.csv swapped.csv tile3.csv",
         "descent-map: swapped.csv: line 7: cell 4,2 stands where cell 4,1 belongs\n"},
        {"tile0.csv notes.csv",
         "descent-map: notes.csv: it is not a CSV of descent-map: its first line is not '# descent-map VERSION'\n"},
        {"tile0.csv gone.csv", "descent-map: gone.csv: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        Outcome o = Map(std::string("--merge ") + c.parts + " --png map.png --csv map.csv");
        EXPECT_EQ(o.status, 1) << c.parts;
        EXPECT_EQ(o.err, c.message) << c.parts;
        EXPECT_EQ(Entries(dir_), before) << c.parts;
    }
}

TEST(MapOptions, BadInputIsRefusedBeforeAnyWork)
{
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--x", "1,1"}, "descent-map: --x 1,1 refused: MIN must be below MAX"},
        {{"--y=2,-2"}, "descent-map: --y 2,-2 refused: MIN must be below MAX"},
        {{"--x", "-1e308,1e308"},
         "descent-map: --x -1e308,1e308 refused: MIN and MAX must be finite, and so must MAX-MIN"},
        {{"--x", "0,inf"}, "descent-map: --x 0,inf refused: MIN and MAX must be finite, and so must MAX-MIN"},
        {{"--x", "1"}, "descent-map: --x: '1' is not a pair MIN,MAX of two numbers"},
        {{"--size", "0,5"}, "descent-map: --size 0,5 refused: each side must be from 1 to 16384 cells"},
        {{"--size", "16385,1"}, "descent-map: --size 16385,1 refused: each side must be from 1 to 16384 cells"},
        {{"--size", "5.5,5"}, "descent-map: --size: '5.5,5' is not a size W,H of two whole numbers"},
        {{"--tile", "4/4"}, "descent-map: --tile 4/4 refused: K counts from 0 and must be below N"},
        {{"--tile", "-1/4"}, "descent-map: --tile -1/4 refused: K counts from 0 and must be below N"},
        {{"--tile", "0/0"}, "descent-map: --tile 0/0 refused: N must be at least 1"},
        {{"--size", "4,3", "--tile", "0/4", "--csv", "p.csv"},
         "descent-map: --tile 0/4 refused: N must not exceed the 3 rows of the map"},
        {{"--tile", "0/2", "--png", "m.png"},
         "descent-map: a tile writes only its share of the CSV; draw the map with --merge from all the parts"},
        {{"--tile", "0/2"}, "descent-map: a tile needs --csv FILE for its share"},
        {{"--e", "0"}, "descent-map: --e 0 refused: it must be a finite number greater than 0"},
        {{"--h", "-1"}, "descent-map: --h -1 refused: it must be a finite number greater than 0"},
        {{"--uoo", "1e400"}, "descent-map: --uoo inf refused: it must be a finite number"},
        {{"--e", "1e-6x"}, "descent-map: --e: '1e-6x' is not a number"},
        {{"--e"}, "descent-map: option --e needs a number"},
        // A forgotten value is never filled with the next option.
        {{"--size", "16,16", "--png", "--quiet"}, "descent-map: option --png needs a file name"},
        {{"--csv", "--merge=a.csv"}, "descent-map: option --csv needs a file name"},
        {{"--png", "-h"}, "descent-map: option --png needs a file name"},
        {{"--png="}, "descent-map: option --png needs a file name"},
        {{"--x", "--y", "0,1"}, "descent-map: option --x needs a pair MIN,MAX of two numbers"},
        {{"--tile", "--threads", "2"}, "descent-map: option --tile needs a share K/N of two whole numbers"},
        {{"--threads", "0"}, "descent-map: --threads 0 refused: it must be from 1 to 4096"},
        {{"--u0", "1,1"}, "descent-map: unknown option '--u0'; see --help"},
        {{"--quiet=yes"}, "descent-map: option --quiet takes no value"},
        {{"--png", "m.png", "extra.csv"}, "descent-map: unexpected argument 'extra.csv'; see --help"},
        {{"--merge", "--png", "m.png"}, "descent-map: --merge needs the CSV parts to merge"},
        {{"--merge", "a.csv", "--e", "1e-5", "--png", "m.png"},
         "descent-map: --merge takes the window, the size and the parameters from its parts; leave out --e"},
        {{"--csv", "m.csv", "--png", "m.csv"}, "descent-map: --png and --csv name the same file"},
        {{"--size", "5,5"}, "descent-map: nothing to write: give --png FILE, --csv FILE or both; see --help"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"descent-map"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        MapOptions options;
        std::string error;
        EXPECT_FALSE(ParseMapOptions(static_cast<int>(argv.size()), argv.data(), options, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

TEST(MapOptions, ValuesAreReadInBothFormsAndTheDefaultsShowBothMinimaAndTheSaddle)
{
    const char* argv[] = {"descent-map",  "--e", "1e-5",  "--h=0.01",  "--uoo",   "5",
                          "--x=-1.5,0.5", "--y", "-2, 2", "--size",    "300,200", "--threads=3",
                          "--tile",       "2/5", "--csv", "tile2.csv", "--quiet"};
    MapOptions o;
    std::string error;
    ASSERT_TRUE(ParseMapOptions(17, argv, o, error)) << error;
    EXPECT_EQ(o.grid.params.e, 1e-5);
    EXPECT_EQ(o.grid.params.h, 0.01);
    EXPECT_EQ(o.grid.params.Uoo, 5);
    EXPECT_EQ(o.grid.x[0], -1.5);
    EXPECT_EQ(o.grid.x[1], 0.5);
    EXPECT_EQ(o.grid.y[0], -2);
    EXPECT_EQ(o.grid.y[1], 2);
    EXPECT_EQ(o.grid.width, 300);
    EXPECT_EQ(o.grid.height, 200);
    EXPECT_EQ(o.threads, 3);
    EXPECT_TRUE(o.tiled);
    EXPECT_EQ(o.tile.k, 2);
    EXPECT_EQ(o.tile.n, 5);
    EXPECT_EQ(o.csv, "tile2.csv");
    EXPECT_TRUE(o.quiet);

    // After an equals sign any name goes, and so does a next argument that
    // is none of the options.
    const char* names[] = {"descent-map", "--png=--quiet", "--csv", "--map.csv", "--x", "-1, 1"};
    MapOptions n;
    ASSERT_TRUE(ParseMapOptions(6, names, n, error)) << error;
    EXPECT_EQ(n.png, "--quiet");
    EXPECT_EQ(n.csv, "--map.csv");
    EXPECT_FALSE(n.quiet);
    EXPECT_EQ(n.grid.x[0], -1);
    EXPECT_EQ(n.grid.x[1], 1);

    const MapGrid defaults;
    EXPECT_EQ(defaults.x[1] - defaults.x[0], defaults.y[1] - defaults.y[0]);
    const double minima_and_saddle[3][2] = {{-1, 1}, {1, 1}, {0, 0}};
    for (const double* point : minima_and_saddle) {
        EXPECT_LT(defaults.x[0], point[0]);
        EXPECT_LT(point[0], defaults.x[1]);
        EXPECT_LT(defaults.y[0], point[1]);
        EXPECT_LT(point[1], defaults.y[1]);
    }
}

TEST_F(MapCommand, HelpIsTheUsageWithTheExitStatusesInEightyColumns)
{
    Outcome help = Map("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out, MapUsage());
    EXPECT_EQ(help.out.rfind("Usage: descent-map ", 0), 0u) << help.out;
    const size_t statuses = help.out.find("\nExit status:\n");
    ASSERT_NE(statuses, std::string::npos) << help.out;
    for (const char* status : {"\n  0 ", "\n  1 ", "\n  130 "})
        EXPECT_NE(help.out.find(status, statuses), std::string::npos) << status;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(Map("-h").out, help.out);
}

TEST_F(MapCommand, AnOutputThatCannotBeWrittenLeavesNothingBehind)
{
    ASSERT_EQ(mkdir((dir_ + "sub").c_str(), 0755), 0);
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--size 4,4 --csv map.csv --png missing/map.png",
         "descent-map: cannot write missing/map.png: No such file or directory\n"},
        {"--size 4,4 --png map.png --csv sub", "descent-map: cannot write sub: Is a directory\n"},
    };
    for (const Case& c : cases) {
        Outcome o = Map(c.args);
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_EQ(o.err, c.message) << c.args;
        EXPECT_EQ(Entries(dir_), std::vector<std::string>{"sub"}) << c.args;
        EXPECT_EQ(Entries(dir_ + "sub").size(), 0u) << c.args;
    }
}

TEST_F(MapCommand, AnInterruptedMapLeavesNothingBehind)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir_.c_str()) != 0)
            _exit(127);
        execl(DESCENT_MAP_BINARY, DESCENT_MAP_BINARY, "--size", "256,256", "--e", "1e-16", "--threads", "1", "--png",
              "map.png", "--csv", "map.csv", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Both temporary files are there once the map is under way.
    for (int i = 0; i < 500 && Entries(dir_).size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Entries(dir_).size(), 2u);
    kill(child, SIGTERM);
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{});
}

// What descent-map writes on a terminal for standard error, with TERM set
// to term (unset when null), and how it ended. With interrupt_at, SIGINT
// goes to it once that text shows.
struct Terminal {
    std::string seen;
    int status;
};

Terminal OnTerminal(const std::vector<const char*>& args, const std::string& dir, const char* term = "xterm",
                    const char* interrupt_at = nullptr)
{
    int master;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        if (term != nullptr)
            setenv("TERM", term, 1);
        else
            unsetenv("TERM");
        std::vector<const char*> argv = {DESCENT_MAP_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(nullptr);
        execv(DESCENT_MAP_BINARY, const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    Terminal t;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        t.seen.append(buffer, static_cast<size_t>(n));
        if (interrupt_at != nullptr && t.seen.find(interrupt_at) != std::string::npos) {
            kill(child, SIGINT);
            interrupt_at = nullptr;
        }
    }
    close(master);
    waitpid(child, &t.status, 0);
    return t;
}

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST_F(MapCommand, ProgressShowsOnATerminalUnlessQuiet)
{
    // A map of about a second on one thread, so that the line is rewritten
    // on the way.
    const std::vector<const char*> args = {"--size", "96,64", "--e", "1e-16", "--threads", "1", "--csv", "map.csv"};
    Terminal t = OnTerminal(args, dir_);
    EXPECT_TRUE(ExitedWith(t.status, 0)) << t.seen;
    EXPECT_NE(t.seen.find(" of 64 rows, "), std::string::npos) << t.seen;
    EXPECT_NE(t.seen.find(" s left\033[K\r"), std::string::npos) << t.seen;
    EXPECT_NE(t.seen.find("\rdescent-map: 64 of 64 rows, "), std::string::npos) << t.seen;
    EXPECT_NE(t.seen.find(" descents/s, done in "), std::string::npos) << t.seen;
    // A terminal that cannot clear a line gets no escape sequence: blanks
    // cover what a longer line left.
    for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
        Terminal plain = OnTerminal(args, dir_, term);
        EXPECT_TRUE(ExitedWith(plain.status, 0)) << plain.seen;
        EXPECT_NE(plain.seen.find(" s left"), std::string::npos) << plain.seen;
        EXPECT_EQ(plain.seen.find('\033'), std::string::npos) << plain.seen;
    }
    Terminal quiet = OnTerminal({"--size", "8,8", "--quiet", "--csv", "map.csv"}, dir_);
    EXPECT_TRUE(ExitedWith(quiet.status, 0));
    EXPECT_EQ(quiet.seen, "");
}

TEST_F(MapCommand, AnInterruptEndsTheProgressLineAndLeavesNothingBehind)
{
    Terminal t = OnTerminal({"--size", "256,256", "--e", "1e-16", "--threads", "1", "--csv", "map.csv"}, dir_, "dumb",
                            " s left");
    EXPECT_TRUE(WIFSIGNALED(t.status) && WTERMSIG(t.status) == SIGINT) << t.seen;
    ASSERT_FALSE(t.seen.empty());
    EXPECT_EQ(t.seen.back(), '\n') << t.seen;
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{});
}

// The picture as libpng reads it back: width, height and RGB rows.
struct Decoded {
    png_uint_32 width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb At(int x, int y) const
    {
        const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    }
};

Decoded Decode(const std::string& path)
{
    Decoded d;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return d;
    image.format = PNG_FORMAT_RGB;
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) == 0)
        return d;
    d.width = image.width;
    d.height = image.height;
    return d;
}

TEST_F(MapCommand, EachPixelShowsWhereItsCellWentAndTheLegendLiesBelow)
{
    // Wider than the legend, so that the map fills the picture's width.
    const char* args = "--x -3,3 --y -2.5,3.5 --size 300,12 --uoo 2.5 --csv map.csv --png map.png";
    ASSERT_EQ(Map(args).status, 0);
    CsvHead head;
    std::vector<Cell> cells = CellsOf(dir_ + "map.csv", head);
    Decoded picture = Decode(dir_ + "map.png");
    MapPicture expected(head.grid);
    int largest = 1;
    std::set<Destination> seen;
    for (const Cell& cell : cells) {
        expected.Add(cell);
        largest = std::max(largest, cell.N);
        seen.insert(WhereItWent(cell));
    }
    ASSERT_EQ(picture.width, static_cast<png_uint_32>(expected.Width()));
    ASSERT_EQ(picture.height, static_cast<png_uint_32>(expected.Height()));
    EXPECT_EQ(picture.width, 300u);
    EXPECT_GT(picture.height, 12u);
    EXPECT_EQ(seen, (std::set<Destination>{Destination::minus_one, Destination::plus_one, Destination::left_area}));
    for (const Cell& cell : cells)
        EXPECT_EQ(picture.At(cell.col, cell.row), CellColour(WhereItWent(cell), cell.N, ScaleTop(largest)))
            << "cell " << cell.row << "," << cell.col;
    // The legend strip starts on paper.
    EXPECT_EQ(picture.At(0, 12), kPaper);
}

// A grid of 16 by 16 cells with this window in x and these parameters.
MapGrid Grid(double x0, double x1, double e, double h, double uoo)
{
    MapGrid g;
    g.x[0] = x0;
    g.x[1] = x1;
    g.width = g.height = 16;
    g.params.e = e;
    g.params.h = h;
    g.params.Uoo = uoo;
    return g;
}

TEST_F(MapCommand, TheLegendShowsEveryValueWholeInItsShortestText)
{
    struct Case {
        const char* name;
        MapGrid grid;
        std::vector<std::string> footer;  // the lines under the ramps
    };
    const Case cases[] = {
        {"the defaults", MapGrid{}, {"x -2,2  y -1.5,2.5  size 512,512", "e 1e-06  h 0.001  uoo 1000"}},
        {"a long window and a long uoo",
         Grid(-2.0000000000000004, 2, 1e-6, 0.001, 1234.56789),
         {"x -2.0000000000000004,2  y -1.5,2.5", "size 16,16", "e 1e-06  h 0.001  uoo 1234.56789"}},
        {"the window -1e160,1e160",
         Grid(-1e160, 1e160, 1e-6, 0.001, 1000),
         {"x -1e+160,1e+160  y -1.5,2.5", "size 16,16", "e 1e-06  h 0.001  uoo 1000"}},
        {"values longer than the legend is wide",
         Grid(-1.2345678901234567e-100, 1.2345678901234567e-100, 5e-324, 1.7976931348623157e308,
              -2.2250738585072014e-308),
         {"x -1.2345678901234567e-100,1.2345678901234567e-100", "y -1.5,2.5  size 16,16",
          "e 5e-324  h 1.7976931348623157e+308", "uoo -2.2250738585072014e-308"}},
    };
    for (const Case& c : cases) {
        MapPicture picture(c.grid);
        const std::vector<LegendText> texts = picture.LegendTexts();
        ASSERT_GE(texts.size(), c.footer.size()) << c.name;
        std::vector<std::string> footer;
        for (size_t i = texts.size() - c.footer.size(); i < texts.size(); ++i)
            footer.push_back(texts[i].text);
        EXPECT_EQ(footer, c.footer) << c.name;
        // Every text lies whole on the legend, and none on another.
        auto right = [](const LegendText& t) { return t.x + static_cast<int>(t.text.size()) * 6 - 1; };
        for (size_t i = 0; i < texts.size(); ++i) {
            const LegendText& t = texts[i];
            EXPECT_TRUE(t.x >= 0 && t.y >= 0 && right(t) <= picture.LegendWidth() && t.y + 8 <= picture.LegendHeight())
                << c.name << ": '" << t.text << "' at " << t.x << "," << t.y;
            for (size_t k = 0; k < i; ++k) {
                const LegendText& u = texts[k];
                EXPECT_FALSE(t.x <= right(u) && u.x <= right(t) && t.y < u.y + 8 && u.y < t.y + 8)
                    << c.name << ": '" << t.text << "' on '" << u.text << "'";
            }
        }
    }
    // The program's picture has the room for the lines.
    ASSERT_EQ(Map("--x -1e160,1e160 --size 16,16 --uoo 1234.56789 --png map.png").status, 0);
    Decoded png = Decode(dir_ + "map.png");
    MapPicture expected(Grid(-1e160, 1e160, 1e-6, 0.001, 1234.56789));
    EXPECT_EQ(png.width, static_cast<png_uint_32>(expected.LegendWidth()));
    EXPECT_EQ(png.height, static_cast<png_uint_32>(16 + expected.LegendHeight()));
}

TEST(MapCells, ADescentGoesWhereItEnded)
{
    struct Case {
        Ending ending;
        double x, y;
        Destination where;
    };
    const Case cases[] = {
        {Ending::converged, -1.000001, 1.000003, Destination::minus_one},
        {Ending::converged, 1.09, 1, Destination::plus_one},
        {Ending::converged, 1.11, 1, Destination::elsewhere},
        {Ending::converged, 0, 0, Destination::elsewhere},
        // A cycle is a result like a converged descent: it goes by its end.
        {Ending::cycle, 1, 1.0000000000000002, Destination::plus_one},
        {Ending::cycle, 0.5, 0.5, Destination::elsewhere},
        {Ending::left_area, 1, 1, Destination::left_area},
        {Ending::stopped, -1, 1, Destination::stopped},
        {Ending::fault, INFINITY, NAN, Destination::fault},
    };
    for (const Case& c : cases) {
        Cell cell;
        cell.ending = c.ending;
        cell.end[0] = c.x;
        cell.end[1] = c.y;
        EXPECT_EQ(WhereItWent(cell), c.where) << c.x << "," << c.y;
    }
}

TEST(MapCells, TilesShareOutEveryRowOnceInOrder)
{
    for (int height : {1, 7, 512, kMaxSide})
        for (int n : {1, 2, 3, 7}) {
            if (n > height)
                continue;
            int next = 0;
            for (int k = 0; k < n; ++k) {
                RowSpan span = TileRows(height, Tile{k, n});
                EXPECT_EQ(span.first, next) << height << " " << k << "/" << n;
                EXPECT_GE(span.last - span.first, height / n);
                EXPECT_LE(span.last - span.first, height / n + 1);
                next = span.last;
            }
            EXPECT_EQ(next, height);
        }
}

TEST(MapCsv, ACellReadsBackExactly)
{
    Cell cells[3];
    cells[0] = Cell{7,
                    3,
                    {-1.99609375, 0.1},
                    {-1.0000004292177910, 5e-324},
                    -0.0,
                    25,
                    Ending::converged,
                    Stop::none,
                    0,
                    nullptr,
                    10130,
                    10130};
    cells[1] = Cell{
        0, 0, {1e155, -1e155}, {INFINITY, -NAN}, NAN, 1, Ending::fault, Stop::none, 0, FaultKindOfFlags(FE_OVERFLOW),
        4, 6};
    cells[2] = Cell{1, 2,          {0, 0},          {1.7976931348623157e308, 0},
                    1, 2147483647, Ending::stopped, Stop::counter,
                    0, nullptr,    21391051188,     4294967296};
    std::string text;
    for (const Cell& c : cells)
        AppendCsvRow(text, c);
    std::FILE* in = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(in, nullptr);
    for (const Cell& c : cells) {
        Cell back;
        std::string error;
        ASSERT_TRUE(ReadCsvCell(in, back, error)) << error;
        EXPECT_EQ(back.row, c.row);
        EXPECT_EQ(back.col, c.col);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(Same(back.start[i], c.start[i]));
            EXPECT_TRUE(Same(back.end[i], c.end[i])) << back.end[i];
        }
        EXPECT_TRUE(Same(back.jn, c.jn));
        EXPECT_EQ(std::signbit(back.end[1]), std::signbit(c.end[1]));
        EXPECT_EQ(back.N, c.N);
        EXPECT_EQ(back.ending, c.ending);
        EXPECT_EQ(back.stop, c.stop);
        EXPECT_EQ(back.fault, c.fault);
        EXPECT_EQ(back.method, c.method);
        EXPECT_EQ(back.made, c.made);
    }
    std::fclose(in);
    EXPECT_EQ(text,
              "7,3,-1.99609375,0.1,-1.000000429217791,5e-324,-0,25,converged,,10130,10130\n"
              "0,0,1e+155,-1e+155,inf,-nan,nan,1,fault,Overflow,4,6\n"
              "1,2,0,0,1.7976931348623157e+308,0,1,2147483647,stopped,counter,21391051188,4294967296\n");
}

}  // namespace
