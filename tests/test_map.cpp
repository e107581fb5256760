// descent-map: every cell is the program's descent, the outputs do not depend
// on the threads or the tiles, and bad input or parts leave nothing written.
#include <dirent.h>
#include <expat.h>
#include <gtest/gtest.h>
#include <png.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "block.h"
#include "fault_report.h"
#include "figure_check.h"
#include "files.h"
#include "map.h"
#include "map_csv.h"
#include "map_destinations.h"
#include "map_figure.h"
#include "map_font.h"
#include "map_options.h"
#include "map_picture.h"
#include "min_lib2.h"
#include "objective.h"
#include "ray.h"
#include "run.h"
#include "unguarded.h"
#include "version.h"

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
    {"the dichotomy search", "--size 24,18 --search dichotomy", {Ending::converged}},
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
            run.search = g.search;
            run.p.u0[0] = start[0];
            run.p.u0[1] = start[1];
            double end[2];
            Descend<MethodLine>(run, run.p.u0, end);
            EXPECT_TRUE(Same(cell.end[0], end[0]) && Same(cell.end[1], end[1])) << where;
            EXPECT_TRUE(Same(cell.jn, JnAt(end[0], end[1]))) << where;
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

TEST_F(MapCommand, AFewCellsAreTheMethodAsWrittenWithEitherSearch)
{
    for (const char* search : {"golden", "dichotomy"}) {
        SCOPED_TRACE(search);
        Outcome o = Map(std::string("--size 12,9 --search ") + search + " --csv map.csv");
        ASSERT_EQ(o.status, 0) << o.err;
        CsvHead head;
        const std::vector<Cell> cells = CellsOf(dir_ + "map.csv", head);
        ASSERT_EQ(cells.size(), 108u);
        for (size_t i = 0; i < cells.size(); i += 11) {
            const Cell& cell = cells[i];
            ResetBlock();
            e = head.grid.params.e;
            h = head.grid.params.h;
            Uoo = head.grid.params.Uoo;
            double end[2];
            unguarded::Gradient(cell.start, end, head.grid.search);
            EXPECT_EQ(cell.end[0], end[0]) << "cell " << i;
            EXPECT_EQ(cell.end[1], end[1]) << "cell " << i;
            EXPECT_EQ(cell.N, N) << "cell " << i;
        }
    }
    ResetBlock();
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
        Outcome one = Map(std::string(args) + " --threads 1 --csv one.csv --png one.png --svg one.svg");
        Outcome many = Map(std::string(args) + " --threads 7 --csv=many.csv --png=many.png --svg=many.svg");
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(many.status, 0) << many.err;
        EXPECT_EQ(one.err + many.err + one.out + many.out, "") << args;
        EXPECT_EQ(Slurp(dir_ + "one.csv"), Slurp(dir_ + "many.csv")) << args;
        EXPECT_EQ(Slurp(dir_ + "one.png"), Slurp(dir_ + "many.png")) << args;
        EXPECT_EQ(Slurp(dir_ + "one.svg"), Slurp(dir_ + "many.svg")) << args;
        // Only the files: no temporary file is left behind.
        EXPECT_EQ(Entries(dir_).size(), 6u) << args;
    }
}

TEST_F(MapCommand, FourTilesThroughGnuParallelMergeIntoTheWholeMap)
{
    for (const char* args : kMixed) {
        Outcome whole = Map(std::string(args) + " --csv whole.csv --png whole.png --svg whole.svg --iterations 40");
        ASSERT_EQ(whole.status, 0) << whole.err;
        std::string tiles = std::string("cd '") + dir_ + "' && '" + DESCENT_PARALLEL + "' --will-cite -j4 \"'" +
                            DESCENT_MAP_BINARY + "' " + args + " --tile {}/4 --csv tile{}.csv\" ::: 0 1 2 3";
        ASSERT_EQ(std::system(tiles.c_str()), 0) << tiles;
        Outcome merged =
            Map("--merge tile2.csv tile0.csv tile3.csv tile1.csv --png merged.png --csv merged.csv --svg merged.svg "
                "--iterations 40");
        ASSERT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(merged.err, "");
        EXPECT_EQ(Slurp(dir_ + "merged.csv"), Slurp(dir_ + "whole.csv")) << args;
        EXPECT_EQ(Slurp(dir_ + "merged.png"), Slurp(dir_ + "whole.png")) << args;
        EXPECT_EQ(Slurp(dir_ + "merged.svg"), Slurp(dir_ + "whole.svg")) << args;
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
    ASSERT_EQ(Map(args + " --search dichotomy --tile 1/4 --csv other_search.csv").status, 0);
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
    // Parts that differ from tile1.csv in one thing only: the step of scan,
    // the start of one cell, one line more, the version that made it, and
    // the rows that the header gives its tile.
    ASSERT_EQ(Map(args + " --h 0.002 --tile 1/4 --csv other_h.csv").status, 0);
    const std::string part1 = Slurp(dir_ + "tile1.csv");
    auto variant = [&](const char* name, const std::string& from, const std::string& to) {
        std::string text = part1;
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
        std::ofstream(dir_ + name, std::ios::binary) << text;
    };
    variant("moved.csv", "\n3,4,1,", "\n3,4,1.0000000000000002,");
    const std::string last_line = part1.substr(part1.rfind('\n', part1.size() - 2) + 1);
    std::ofstream(dir_ + "longer.csv", std::ios::binary) << part1 << last_line;
    variant("older.csv", std::string("# descent-map ") + kVersion + "\n", "# descent-map 0.9.0\n");
    variant("rows.csv", " rows=2-3\n", " rows=2-4\n");
    // And parts wrong in one thing each, which the tools never write: the
    // first tile twice, an empty line after the last cell, the start of a
    // cell moved in y, a field of the header twice, a part of a map one row
    // taller whose tile has the same rows, a window the wrong way round, and
    // values descent-map refuses.
    std::ofstream(dir_ + "copy0.csv", std::ios::binary) << Slurp(dir_ + "tile0.csv");
    std::ofstream(dir_ + "trailing.csv", std::ios::binary) << part1 << "\n";
    variant("moved_y.csv", "\n3,4,1,0.75,", "\n3,4,1,0.7500000000000001,");
    variant("twice.csv", " search=golden\n", " search=golden h=0.001\n");
    ASSERT_EQ(Map("--size 6,9 --uoo 3 --tile 1/4 --csv taller.csv").status, 0);
    ASSERT_NE(Slurp(dir_ + "taller.csv").find(" rows=2-3\n"), std::string::npos);
    variant("reversed.csv", "# x=-2,2 ", "# x=2,-2 ");
    variant("level.csv", " y=-1.5,2.5 ", " y=2.5,2.5 ");
    variant("endless.csv", " y=-1.5,2.5 ", " y=-1e308,1e308 ");
    variant("zero_e.csv", "# e=1e-06 ", "# e=0 ");
    variant("nan_uoo.csv", " uoo=3 ", " uoo=nan ");
    variant("no_size.csv", " size=6,8\n", " size=6,0\n");
    const std::vector<std::string> before = Entries(dir_);

    struct Case {
        const char* parts;
        std::string message;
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
        {"tile0.csv other_h.csv tile2.csv tile3.csv",
         "descent-map: other_h.csv is of another map: its h=0.002 differs from tile0.csv's h=0.001\n"},
        {"tile0.csv moved.csv tile2.csv tile3.csv",
         "descent-map: moved.csv: line 16: the start of cell 3,4 is not the centre of the cell\n"},
        {"tile0.csv longer.csv tile2.csv tile3.csv",
         "descent-map: longer.csv: line 18: more lines than the cells of tile 1/4\n"},
        {"tile0.csv older.csv tile2.csv tile3.csv",
         std::string("descent-map: older.csv was made by descent-map 0.9.0, tile0.csv by ") + kVersion + "\n"},
        {"tile0.csv other_search.csv tile2.csv tile3.csv",
         "descent-map: other_search.csv is of another map: its search=dichotomy differs from tile0.csv's "
         "search=golden\n"},
        {"tile0.csv rows.csv tile2.csv tile3.csv",
         "descent-map: rows.csv: its header's rows=2-4 are not the rows of tile 1/4\n"},
        {"tile0.csv copy0.csv tile1.csv tile2.csv tile3.csv",
         "descent-map: tile0.csv and copy0.csv both hold tile 0/4\n"},
        {"tile0.csv trailing.csv tile2.csv tile3.csv",
         "descent-map: trailing.csv: line 18: more lines than the cells of tile 1/4\n"},
        {"tile0.csv moved_y.csv tile2.csv tile3.csv",
         "descent-map: moved_y.csv: line 16: the start of cell 3,4 is not the centre of the cell\n"},
        {"tile0.csv twice.csv tile2.csv tile3.csv", "descent-map: twice.csv: line 3: the field h comes twice\n"},
        {"tile0.csv taller.csv tile2.csv tile3.csv",
         "descent-map: taller.csv is of another map: its size=6,9 differs from tile0.csv's size=6,8\n"},
        {"reversed.csv tile0.csv tile2.csv tile3.csv",
         "descent-map: reversed.csv: its header's x=2,-2 is not a window MIN,MAX: MIN must be below MAX\n"},
        {"tile0.csv level.csv tile2.csv tile3.csv",
         "descent-map: level.csv: its header's y=2.5,2.5 is not a window MIN,MAX: MIN must be below MAX\n"},
        {"tile0.csv endless.csv tile2.csv tile3.csv",
         "descent-map: endless.csv: its header's y=-1e+308,1e+308 is not a window MIN,MAX: MIN and MAX must be "
         "finite, and so must MAX-MIN\n"},
        {"tile0.csv zero_e.csv tile2.csv tile3.csv",
         "descent-map: zero_e.csv: its header's e=0 is refused: it must be a finite number greater than 0\n"},
        {"nan_uoo.csv tile0.csv tile2.csv tile3.csv",
         "descent-map: nan_uoo.csv: its header's uoo=nan is refused: it must be a finite number\n"},
        {"tile0.csv no_size.csv tile2.csv tile3.csv",
         "descent-map: no_size.csv: its header's size=6,0 is not a size of 1 to 16384 cells a side\n"},
    };
    for (const Case& c : cases) {
        Outcome o = Map(std::string("--merge ") + c.parts + " --png map.png --csv map.csv");
        EXPECT_EQ(o.status, 1) << c.parts;
        EXPECT_EQ(o.err, c.message) << c.parts;
        EXPECT_EQ(Entries(dir_), before) << c.parts;
    }
    // A part of version 1.0.0 names no search: it is of the golden section.
    variant("unnamed.csv", " search=golden\n", "\n");
    ASSERT_EQ(Map("--merge tile0.csv tile1.csv tile2.csv tile3.csv --csv named.csv").status, 0);
    Outcome o = Map("--merge tile0.csv unnamed.csv tile2.csv tile3.csv --csv unnamed_merged.csv");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Slurp(dir_ + "unnamed_merged.csv"), Slurp(dir_ + "named.csv"));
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
        {{"--uoo", "1e400"}, "descent-map: --uoo 1e400 refused: it must be a finite number"},
        {{"--h", "1e-400", "--png", "m.png"},
         "descent-map: --h 1e-400 refused: it must be a finite number greater than 0"},
        {{"--uoo=nan", "--h", "-0", "--e", "inf"},
         "descent-map: --e inf refused: it must be a finite number greater than 0\n"
         "descent-map: --h -0 refused: it must be a finite number greater than 0\n"
         "descent-map: --uoo nan refused: it must be a finite number"},
        {{"--e", "+-1"}, "descent-map: --e: '+-1' is not a number"},
        {{"-h=x"}, "descent-map: option -h takes no value"},
        {{"--png", "m.png", "-"},
         "descent-map: unexpected argument '-': standard output is the file of an option, --png -, --svg - or --csv -"},
        {{"--merge", "a.csv", "-", "--png", "m.png"},
         "descent-map: --merge cannot read a part from standard input ('-'): give the part's file"},
        {{"--png", "m.png", "--", "--quiet"}, "descent-map: unexpected argument '--quiet'; see --help"},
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
         "descent-map: --merge takes the window, the size, the parameters and the function from its parts; leave out "
         "--e"},
        {{"--csv", "m.csv", "--png", "m.csv"}, "descent-map: --png and --csv name the same file"},
        {{"--size", "5,5"},
         "descent-map: nothing to write: give --png FILE, --svg FILE, --csv FILE or more; see --help"},
        {{"--search", "fast", "--png", "m.png"}, "descent-map: --search: 'fast' is not golden or dichotomy"},
        {{"--iterations", "1", "--png", "m.png"}, "descent-map: --iterations 1 refused: it must be at least 2"},
        {{"--iterations", "1e3", "--png", "m.png"}, "descent-map: --iterations: '1e3' is not a whole number"},
        {{"--merge", "a.csv", "--search", "golden", "--svg", "m.svg"},
         "descent-map: --merge takes the window, the size, the parameters and the function from its parts; leave out "
         "--search"},
        {{"--tile", "0/2", "--svg", "m.svg", "--csv", "t.csv"},
         "descent-map: a tile writes only its share of the CSV; draw the map with --merge from all the parts"},
        {{"--svg", "m.svg", "--png", "m.svg"}, "descent-map: --png and --svg name the same file"},
        {{"--svg", "m.csv", "--csv", "m.csv"}, "descent-map: --svg and --csv name the same file"},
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
                          "--tile",       "2/5", "--csv", "tile2.csv", "--quiet", "--search=dichotomy"};
    MapOptions o;
    std::string error;
    ASSERT_TRUE(ParseMapOptions(18, argv, o, error)) << error;
    EXPECT_EQ(o.grid.search, Search::dichotomy);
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

    // After -- every argument is a part of the merge, also one that looks like an option.
    const char* parts[] = {"descent-map", "--merge", "--png", "m.png", "a.csv", "--", "-b.csv", "--quiet", "--"};
    MapOptions m;
    ASSERT_TRUE(ParseMapOptions(9, parts, m, error)) << error;
    EXPECT_EQ(m.parts, (std::vector<std::string>{"a.csv", "-b.csv", "--quiet", "--"}));
    EXPECT_FALSE(m.quiet);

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
    // The first of --help, -h and --version says what to print, and nothing
    // of a map is checked then.
    struct Case {
        const char* args;
        std::string out;
    };
    const Case cases[] = {
        {"--version", VersionText("descent-map")},
        {"--version --help", VersionText("descent-map")},
        {"--help --version", help.out},
        {"-h --version -h", help.out},
        {"--e 0 --size 5,5 --version --png m.png --csv m.png", VersionText("descent-map")},
    };
    for (const Case& c : cases) {
        Outcome o = Map(c.args);
        EXPECT_EQ(o.status, 0) << c.args;
        EXPECT_EQ(o.out, c.out) << c.args;
        EXPECT_EQ(o.err, "") << c.args;
    }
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
        {"--size 4,4 --csv map.csv --svg missing/map.svg",
         "descent-map: cannot write missing/map.svg: No such file or directory\n"},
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
        // A runner started as a background job ignores SIGINT, and an
        // ignored signal stays ignored in the program: it gets the default
        // a terminal's foreground job has.
        signal(SIGINT, SIG_DFL);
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

Decoded DecodePng(const std::string& png)
{
    Decoded d;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
        return d;
    image.format = PNG_FORMAT_RGB;
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) == 0)
        return d;
    d.width = image.width;
    d.height = image.height;
    return d;
}

Decoded Decode(const std::string& path) { return DecodePng(Slurp(path)); }

// The colour of a cell written out with its literal values: the hue of its
// destination (blue, vermilion, bluish green, grey, reddish purple, yellow),
// 256 shades from the hue mixed 60 % with white at 1 iteration through the
// hue itself to 30 % of it at the top of the scale, evenly in log N.
Rgb Expected(Destination where, int n, int top)
{
    static const double hues[kDestinations][3] = {{0, 114, 178},   {213, 94, 0},    {0, 158, 115},
                                                  {140, 140, 140}, {204, 121, 167}, {240, 228, 66}};
    const int level = n <= 1 ? 0 : std::min(255, static_cast<int>(256 * std::log(n) / std::log(top)));
    const double t = level / 255.0;
    Rgb out;
    for (int i = 0; i < 3; ++i) {
        const double c = hues[static_cast<int>(where)][i];
        const double v = t < 0.5 ? c + (255 - c) * 0.6 * (1 - 2 * t) : c * (1 - 0.7 * (2 * t - 1));
        out[static_cast<size_t>(i)] = static_cast<std::uint8_t>(std::lround(v));
    }
    return out;
}

TEST_F(MapCommand, EachPixelShowsWhereItsCellWentAndTheLegendLiesBelow)
{
    // Wider than the legend, so that the map fills the picture's width.
    const char* args = "--x -3,3 --y -2.5,3.5 --size 300,12 --uoo 2.5 --csv map.csv --png map.png";
    ASSERT_EQ(Map(args).status, 0);
    CsvHead head;
    std::vector<Cell> cells = CellsOf(dir_ + "map.csv", head);
    Decoded picture = Decode(dir_ + "map.png");
    std::set<Destination> seen;
    for (const Cell& cell : cells)
        seen.insert(WhereItWent(cell));
    ASSERT_EQ(picture.width, 300u);
    EXPECT_GT(picture.height, 12u);
    EXPECT_EQ(seen, (std::set<Destination>{Destination::minus_one, Destination::plus_one, Destination::left_area}));
    // The scale runs up to the largest N of the map, 112 here.
    for (const Cell& cell : cells)
        EXPECT_EQ(picture.At(cell.col, cell.row), Expected(WhereItWent(cell), cell.N, 112))
            << "cell " << cell.row << "," << cell.col;
    // A few pixels as they are: out of the area in 1 iteration, pale grey;
    // 37 iterations to (-1, 1); the deepest, 112 iterations, to either minimum.
    EXPECT_EQ(picture.At(0, 0), (Rgb{209, 209, 209}));
    EXPECT_EQ(picture.At(95, 2), (Rgb{0, 72, 112}));
    EXPECT_EQ(picture.At(87, 2), (Rgb{0, 34, 53}));
    EXPECT_EQ(picture.At(212, 2), (Rgb{64, 28, 0}));
    // The legend strip starts on paper.
    EXPECT_EQ(picture.At(0, 12), kPaper);
}

// The picture of a map computed here, with the top of its scale given or
// not; its cells, row by row, into cells when given.
MapPicture PictureOf(const MapGrid& grid, int iterations = 0, std::vector<Cell>* cells = nullptr)
{
    MapPicture picture(grid, iterations);
    ComputeRows(
        grid, RowSpan{0, grid.height}, 4,
        [&](const std::vector<Cell>& row) {
            for (const Cell& cell : row) {
                picture.Add(cell);
                if (cells != nullptr)
                    cells->push_back(cell);
            }
            return true;
        },
        [](const Progress&) {});
    return picture;
}

MapGrid GridOf(double x0, double x1, double y0, double y1, int width, int height, double Uoo = 1000)
{
    MapGrid g;
    g.x[0] = x0;
    g.x[1] = x1;
    g.y[0] = y0;
    g.y[1] = y1;
    g.width = width;
    g.height = height;
    g.params.Uoo = Uoo;
    return g;
}

// The PNG inside the figure's data URI.
std::string EmbeddedPng(const std::string& svg)
{
    const std::string mark = "href=\"data:image/png;base64,";
    const size_t from = svg.find(mark) + mark.size();
    const std::string text = svg.substr(from, svg.find('"', from) - from);
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || at == nullptr)
            break;
        bits = bits << 6 | static_cast<unsigned>(at - digits);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xff);
        }
    }
    return out;
}

struct FigureCase {
    const char* name;
    MapGrid grid;
    int iterations;
    int width, height;                // of the map in the figure, in pixels
    std::vector<std::string> labels;  // of the marks in the map
    bool boundary;                    // in the window
};

std::vector<FigureCase> FigureCases()
{
    MapGrid dichotomy = GridOf(-2, 2, -1.5, 2.5, 40, 40);
    dichotomy.search = Search::dichotomy;
    MapGrid fine = GridOf(-3, 3, -3, 3, 48, 48, 2.5);
    fine.params.e = 1e-16;
    return {
        {"a map of 8 by 8 cells",
         GridOf(-2, 2, -1.5, 2.5, 8, 8),
         0,
         512,
         512,
         {"minimum (-1, 1)", "minimum (1, 1)", "saddle (0, 0)"},
         false},
        {"the dichotomy search", dichotomy, 0, 520, 520, {"minimum (-1, 1)", "minimum (1, 1)", "saddle (0, 0)"}, false},
        {"cycles and the area, the scale up to 50",
         fine,
         50,
         528,
         528,
         {"minimum (-1, 1)", "minimum (1, 1)", "saddle (0, 0)"},
         true},
        {"a flat grid",
         GridOf(-3, 3, -2.5, 3.5, 300, 12, 2.5),
         0,
         512,
         512,
         {"minimum (-1, 1)", "minimum (1, 1)", "saddle (0, 0)"},
         true},
        {"a window apart from the marks", GridOf(2, 3, 2, 4, 10, 20), 0, 260, 520, {}, false},
        {"faults and a stalled scan",
         GridOf(-3e155, 3e155, -1e155, 1e155, 3, 5, 1e20),
         0,
         1382,
         461,
         {"minima (\u00b11, 1)", "saddle (0, 0)"},
         false},
    };
}

TEST(MapFigure, KeepsEveryTextApartAndInsideAndRendersCrisply)
{
    std::vector<std::string> inked;
    for (const FigureCase& c : FigureCases()) {
        SCOPED_TRACE(c.name);
        const MapGrid& g = c.grid;
        std::vector<Cell> cells;
        MapPicture picture = PictureOf(g, c.iterations, &cells);
        std::string svg, error;
        Layout layout;
        ASSERT_TRUE(MapSvg(picture, svg, error, &layout)) << error;
        CheckLayout(svg, layout);
        const std::string path = ProcessTempDir() + "map_figure.svg";
        std::ofstream(path) << svg;
        CheckRendering(path, layout);
        CheckInk(svg, layout, inked);

        // The header names the parameters, the search and the window.
        EXPECT_EQ(Joined(layout, "parameters", ""),
                  "e = " + Shortest(g.params.e) + ",  h = 0.001,  Uoo = " + Shortest(g.params.Uoo) +
                      (g.search == Search::golden ? ",  golden-section search" : ",  dichotomy search"));
        EXPECT_EQ(Joined(layout, "window", ""),
                  Formatted("starts at the centres of %d \u00d7 %d cells: x from ", g.width, g.height) +
                      Shortest(g.x[0]) + " to " + Shortest(g.x[1]) + ", y from " + Shortest(g.y[0]) + " to " +
                      Shortest(g.y[1]));
        std::string labels;
        for (const auto& l : c.labels)
            labels += (labels.empty() ? "" : "|") + l;
        EXPECT_EQ(Joined(layout, "label", "|"), labels);
        EXPECT_EQ(svg.find("class=\"area\"") != std::string::npos, c.boundary);
        // The top of the scale: the largest N, or the one given, which deeper cells share.
        int largest = 1;
        for (const Cell& cell : cells)
            largest = std::max(largest, cell.N);
        std::vector<std::string> scale;
        for (const auto& t : layout.texts)
            if (t.kind == "scale")
                scale.push_back(t.text);
        ASSERT_FALSE(scale.empty());
        EXPECT_EQ(scale.front(), "1");
        EXPECT_EQ(scale.back(),
                  c.iterations > 0 ? "\u2265 " + std::to_string(c.iterations) : std::to_string(std::max(10, largest)));

        // The map inside: each pixel in the colour of where the descent of
        // the cell under its centre went, as worked out from the cell,
        // drawn a pixel to a pixel.
        Decoded map = DecodePng(EmbeddedPng(svg));
        ASSERT_EQ(map.width, static_cast<png_uint_32>(c.width));
        ASSERT_EQ(map.height, static_cast<png_uint_32>(c.height));
        const int top = c.iterations > 0 ? c.iterations : std::max(10, largest);
        for (png_uint_32 y = 0; y < map.height; ++y)
            for (png_uint_32 x = 0; x < map.width; ++x) {
                const auto col = static_cast<int>((x + 0.5) * g.width / map.width);
                const auto row = static_cast<int>((y + 0.5) * g.height / map.height);
                const Cell& cell = cells[static_cast<size_t>(row) * g.width + col];
                ASSERT_EQ(map.At(x, y), Expected(WhereItWent(cell), std::min(cell.N, top), top)) << x << "," << y;
            }
        EXPECT_NE(svg.find(Formatted("width=\"%u\" height=\"%u\" preserveAspectRatio=\"none\"", map.width, map.height)),
                  std::string::npos);
    }
}

// The elements of an SVG in document order: name, attributes, and the
// characters of a text element.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
};

std::vector<Element> ElementsOf(const std::string& svg)
{
    struct Reading {
        std::vector<Element> elements;
        int text = -1;  // the text element being read
    } reading;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto* r = static_cast<Reading*>(data);
            Element e{name, {}, ""};
            for (int i = 0; attributes[i] != nullptr; i += 2)
                e.attributes[attributes[i]] = attributes[i + 1];
            r->elements.push_back(e);
            if (e.name == "text")
                r->text = static_cast<int>(r->elements.size()) - 1;
        },
        [](void* data, const XML_Char* name) {
            if (std::string(name) == "text")
                static_cast<Reading*>(data)->text = -1;
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int length) {
        auto* r = static_cast<Reading*>(data);
        if (r->text >= 0)
            r->elements[static_cast<size_t>(r->text)].text.append(s, static_cast<size_t>(length));
    });
    EXPECT_EQ(XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1), XML_STATUS_OK);
    XML_ParserFree(parser);
    return reading.elements;
}

// The texts of one class, in document order.
std::vector<std::string> TextsOf(const std::vector<Element>& elements, const std::string& kind)
{
    std::vector<std::string> texts;
    for (const Element& e : elements)
        if (e.name == "text" && e.attributes.count("class") && e.attributes.at("class") == kind)
            texts.push_back(e.text);
    return texts;
}

// The hue legend's rows as the figure draws them, top to bottom: the ramp's
// gradient, the name and the share written beside it, and the colours of
// the gradient from its left end to its right.
struct HueRow {
    std::string name, share;
    std::vector<std::string> stops;  // "offset colour"
};

std::vector<HueRow> HueRowsOf(const std::vector<Element>& elements)
{
    std::map<std::string, std::vector<std::string>> gradients;
    std::string gradient;
    for (const Element& e : elements) {
        if (e.name == "linearGradient") {
            gradient = e.attributes.at("id");
            // Left to right, the default, unless it says otherwise.
            EXPECT_EQ(e.attributes.count("x1") + e.attributes.count("x2") + e.attributes.count("gradientTransform"), 0u)
                << gradient;
        } else if (e.name == "stop") {
            gradients[gradient].push_back(e.attributes.at("offset") + " " + e.attributes.at("stop-color"));
        }
    }
    std::vector<HueRow> rows;
    double top = 0, bottom = 0;  // of the ramp of the row being read
    for (const Element& e : elements) {
        const std::string kind = e.attributes.count("class") ? e.attributes.at("class") : "";
        if (e.name == "rect" && kind == "ramp") {
            const std::string fill = e.attributes.at("fill");  // url(#rampK)
            rows.push_back({"", "", gradients[fill.substr(5, fill.size() - 6)]});
            top = std::stod(e.attributes.at("y"));
            bottom = top + std::stod(e.attributes.at("height"));
        } else if (e.name == "text" && !rows.empty() && rows.back().share.empty() &&
                   (kind == "legend" || kind == "share")) {
            // Written on the ramp's line: the base line within its height.
            const double base = std::stod(e.attributes.at("y"));
            EXPECT_TRUE(top <= base && base <= bottom) << e.text << " at " << base << ", ramp " << top << "-" << bottom;
            (kind == "legend" ? rows.back().name : rows.back().share) = e.text;
        }
    }
    return rows;
}

TEST_F(MapCommand, TheLegendsNameEachHueWithItsShareAndItsShadesFromPaleToDeep)
{
    // Four cells whose descents are known: (-1, 1) and (1, 1) are minima,
    // where the gradient is 0, so one iteration ends there; from (0, 1) the
    // ray runs down the axis x = 0 to the saddle; from (2, 1) the first step
    // lands near (1.03, 1.12), outside the disc of radius 1.3.
    ASSERT_EQ(Map("--x -1.5,2.5 --y 0.5,1.5 --size 4,1 --uoo 1.3 --svg map.svg --png map.png --csv map.csv").status, 0);
    CsvHead head;
    const std::vector<Cell> cells = CellsOf(dir_ + "map.csv", head);
    ASSERT_EQ(cells.size(), 4u);
    const Ending endings[] = {Ending::converged, Ending::converged, Ending::converged, Ending::left_area};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(cells[i].ending, endings[i]) << i;
    EXPECT_EQ(cells[1].end[0], 0);
    EXPECT_LT(std::fabs(cells[1].end[1]), 1e-6);

    // The figure: the hues in their order, each with its name, its share and
    // its ramp from the pale shade of one iteration (left) through the hue
    // to the deep shade of the top of the scale (right).
    const std::vector<Element> svg = ElementsOf(Slurp(dir_ + "map.svg"));
    const std::vector<HueRow> rows = HueRowsOf(svg);
    const HueRow expected[] = {
        {"to the minimum (-1, 1)", "25.0%", {"0 #99c7e0", "0.5 #0072b2", "1 #002235"}},
        {"to the minimum (1, 1)", "25.0%", {"0 #eebf99", "0.5 #d45e00", "1 #401c00"}},
        {"elsewhere: the saddle, or short of a minimum", "25.0%", {"0 #99d8c7", "0.5 #009e73", "1 #002f23"}},
        {"out of the definitions area", "25.0%", {"0 #d1d1d1", "0.5 #8c8c8c", "1 #2a2a2a"}},
        {"stopped by a limit", "0%", {"0 #ebc9dc", "0.5 #cb79a7", "1 #3d2432"}},
        {"an arithmetic fault", "0%", {"0 #f9f4b3", "0.5 #efe342", "1 #484414"}},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].name, expected[k].name) << k;
        EXPECT_EQ(rows[k].share, expected[k].share) << k;
        EXPECT_EQ(rows[k].stops, expected[k].stops) << k;
    }
    // The largest N is 2, so the scale runs to 10; the circle of radius 1.3 crosses the window.
    EXPECT_EQ(TextsOf(svg, "scale"), (std::vector<std::string>{"1", "10"}));
    const std::vector<std::string> legend = TextsOf(svg, "legend");
    ASSERT_FALSE(legend.empty());
    EXPECT_EQ(legend.back(), "boundary of the area, radius Uoo");

    // The picture's legend: the same order, each name on the line of its
    // ramp, and each ramp's first pixel pale, its last deep, darker on the way.
    const Rgb first[] = {{152, 198, 224}, {238, 190, 152}, {152, 216, 198},
                         {208, 208, 208}, {234, 201, 219}, {249, 244, 179}};
    const Rgb last[] = {{0, 35, 54}, {65, 29, 0}, {0, 48, 35}, {43, 43, 43}, {62, 37, 51}, {73, 70, 20}};
    const Decoded png = Decode(dir_ + "map.png");
    MapPicture picture(head.grid);
    for (const Cell& cell : cells)
        picture.Add(cell);
    ASSERT_EQ(png.width, static_cast<png_uint_32>(picture.LegendWidth()));  // one legend pixel a pixel
    const std::vector<LegendText> texts = picture.LegendTexts();
    const char* const names[] = {"(-1,1)", "(1,1)", "elsewhere", "left area", "stopped", "fault"};
    const char* const shares[] = {"25.0%", "25.0%", "25.0%", "25.0%", "0%", "0%"};
    int above = -1;  // the top row of the ramp above
    for (int k = 0; k < kDestinations; ++k) {
        SCOPED_TRACE(names[k]);
        // The ramp: the first row of the legend that starts a run from first[k] to last[k].
        int ramp_x = -1, ramp_y = -1;
        for (png_uint_32 y = 1; y < png.height && ramp_y < 0; ++y)
            for (png_uint_32 x = 0; x + 119 < png.width && ramp_y < 0; ++x)
                if (png.At(x, y) == first[k] && png.At(x + 119, y) == last[k]) {
                    ramp_x = static_cast<int>(x);
                    ramp_y = static_cast<int>(y);
                }
        ASSERT_GE(ramp_y, 0);
        EXPECT_GT(ramp_y, above);
        above = ramp_y;
        for (int x = ramp_x + 1; x < ramp_x + 120; ++x) {
            const Rgb a = png.At(x - 1, ramp_y), b = png.At(x, ramp_y);
            EXPECT_GE(a[0] + a[1] + a[2], b[0] + b[1] + b[2]) << x;
        }
        // Its name and share on the ramp's line: a pixel below the ramp's
        // top, in the legend's pixels, which start under the map's one row.
        const auto name =
            std::find_if(texts.begin(), texts.end(), [&](const LegendText& t) { return t.text == names[k]; });
        ASSERT_NE(name, texts.end());
        EXPECT_EQ(name->y, (ramp_y - 1) + 1);
        const auto share = std::next(name);
        ASSERT_NE(share, texts.end());
        EXPECT_EQ(share->text, shares[k]);
        EXPECT_EQ(share->y, name->y);
        EXPECT_GT(share->x, ramp_x + 119);
        EXPECT_LT(name->x + 6 * static_cast<int>(std::strlen(names[k])), ramp_x);
    }

    // A circle that does not cross the window is said to be out of it.
    ASSERT_EQ(Map("--size 4,4 --uoo 1000 --svg far.svg").status, 0);
    EXPECT_EQ(TextsOf(ElementsOf(Slurp(dir_ + "far.svg")), "legend").back(),
              "boundary of the area, radius Uoo: not in the window");
}

TEST_F(MapCommand, TheLegendsSharesAreTheCountsOfTheCsv)
{
    struct Case {
        const char* args;
        std::vector<std::string> shares;  // in the order of the hues
    };
    const Case cases[] = {
        // 14 of the 15 starts overflow; the one at (0, 0) has no gradient and a scan that cannot advance.
        {kMixed[1], {"0%", "0%", "0%", "0%", "6.7%", "93.3%"}},
        {kMixed[0], {}},
        {"--size 40,25 --x -1.2,1.2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_EQ(Map(std::string(c.args) + " --svg map.svg --png map.png --csv map.csv").status, 0);
        CsvHead head;
        const std::vector<Cell> cells = CellsOf(dir_ + "map.csv", head);
        std::uint64_t count[kDestinations] = {};
        for (const Cell& cell : cells)
            ++count[static_cast<int>(WhereItWent(cell))];
        std::vector<std::string> shares;
        for (std::uint64_t n : count)
            shares.push_back(n == 0 ? "0%" : Formatted("%.1f%%", 100.0 * static_cast<double>(n) / cells.size()));
        if (!c.shares.empty()) {
            EXPECT_EQ(shares, c.shares);
        }
        std::vector<std::string> drawn;
        for (const HueRow& row : HueRowsOf(ElementsOf(Slurp(dir_ + "map.svg"))))
            drawn.push_back(row.share);
        EXPECT_EQ(drawn, shares);
        MapPicture picture(head.grid);
        for (const Cell& cell : cells)
            picture.Add(cell);
        std::vector<std::string> written;
        const std::vector<LegendText> texts = picture.LegendTexts();
        for (const char* name : {"(-1,1)", "(1,1)", "elsewhere", "left area", "stopped", "fault"}) {
            auto at = std::find_if(texts.begin(), texts.end(), [&](const LegendText& t) { return t.text == name; });
            ASSERT_NE(at, texts.end()) << name;
            written.push_back(std::next(at)->text);
        }
        EXPECT_EQ(written, shares);
    }
}

// The value of attribute name in the first element of the SVG that starts with start; NAN where there is none.
double Attribute(const std::string& svg, const std::string& start, const std::string& name)
{
    const size_t at = svg.find(start);
    if (at == std::string::npos)
        return NAN;
    const size_t end = svg.find('>', at);
    const size_t value = svg.find(" " + name + "=\"", at);
    return value < end ? std::stod(svg.substr(value + name.size() + 3)) : NAN;
}

// One scale in x and y, so that the disc of radius Uoo is a circle: the map's
// frame has the window's proportions to the pixel, each cell the rectangle it
// is; only a window so long that the map would be thinner than 32 pixels is
// stretched across, and the header says by how much.
TEST(MapFigure, HasOneScaleInXAndYWhateverTheWindowAndSize)
{
    struct Case {
        const char* name;
        MapGrid grid;
        int width, height;  // of the map, in pixels
        double r;           // of the boundary's circle, or 0 where it is an ellipse
        const char* stretch;
    };
    const Case cases[] = {
        {"a square window, a square grid", GridOf(-2, 2, -1.5, 2.5, 64, 64, 1.5), 512, 512, 192, ""},
        // Cells 4 times as tall as wide, 8 by 32 pixels.
        {"a square window, a wide grid", GridOf(-2, 2, -1.5, 2.5, 64, 16, 1.5), 512, 512, 192, ""},
        {"a wide window", GridOf(-4, 4, -1, 1, 100, 40, 3), 960, 240, 360, ""},
        {"a tall window", GridOf(-1, 1, -2, 4, 10, 30, 1.5), 180, 540, 135, ""},
        {"a window a thousand times as wide as tall", GridOf(0, 1000, 0, 1, 40, 30, 500), 2080, 32, 0,
         "; y drawn at 15 times the scale of x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapGrid& g = c.grid;
        std::string svg, error;
        Layout layout;
        ASSERT_TRUE(MapSvg(MapPicture(g), svg, error, &layout)) << error;
        const double width = Attribute(svg, "<image class=\"map\"", "width");
        const double height = Attribute(svg, "<image class=\"map\"", "height");
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        const double span_x = g.x[1] - g.x[0], span_y = g.y[1] - g.y[0];
        const double rx = Attribute(svg, "<ellipse class=\"area\"", "rx");
        const double ry = Attribute(svg, "<ellipse class=\"area\"", "ry");
        if (c.r > 0) {
            // The same pixels to a unit across and up, to within the rounding
            // of the frame to whole pixels, so cells keep their proportions.
            EXPECT_NEAR(width / g.width / (height / g.height), span_x / g.width / (span_y / g.height),
                        span_x / span_y / std::min(width, height));
            EXPECT_EQ(Attribute(svg, "<circle class=\"area\"", "r"), c.r);
            EXPECT_TRUE(std::isnan(rx)) << "an ellipse " << rx << " by " << ry;
        } else {
            EXPECT_EQ(rx, Tenth(g.params.Uoo / span_x * width));
            EXPECT_EQ(ry, Tenth(g.params.Uoo / span_y * height));
        }
        EXPECT_EQ(Joined(layout, "window", ""),
                  Formatted("starts at the centres of %d \u00d7 %d cells: x from ", g.width, g.height) +
                      Shortest(g.x[0]) + " to " + Shortest(g.x[1]) + ", y from " + Shortest(g.y[0]) + " to " +
                      Shortest(g.y[1]) + c.stretch);
    }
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

TEST_F(MapCommand, TheFigureIsTheMapsWithTheScaleItIsGiven)
{
    ASSERT_EQ(Map("--x -3,3 --y -3,3 --size 40,40 --e 1e-16 --uoo 2.5 --iterations 30 --svg map.svg --png map.png "
                  "--csv map.csv")
                  .status,
              0);
    CsvHead head;
    const std::vector<Cell> cells = CellsOf(dir_ + "map.csv", head);
    ASSERT_EQ(cells.size(), 1600u);
    // The figure's map: each cell a square of 13 pixels (40 of them make at
    // least 512) in the colour of where it went, the scale ending at 30.
    const std::string svg = Slurp(dir_ + "map.svg");
    const Decoded map = DecodePng(EmbeddedPng(svg));
    ASSERT_EQ(map.width, 520u);
    ASSERT_EQ(map.height, 520u);
    for (const Cell& cell : cells) {
        const Rgb colour = Expected(WhereItWent(cell), std::min(cell.N, 30), 30);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(map.At(cell.col * 13 + x, cell.row * 13 + y), colour) << cell.row << "," << cell.col;
    }
    EXPECT_EQ(TextsOf(ElementsOf(svg), "scale"), (std::vector<std::string>{"1", "10", "\u2265 30"}));
    // The picture's scale ends at 30 too, and says so.
    bool said = false;
    for (const LegendText& t : PictureOf(head.grid, 30).LegendTexts())
        said = said || t.text == "\u2265 30";
    EXPECT_TRUE(said);
    Decoded png = Decode(dir_ + "map.png");
    for (const Cell& cell : cells)
        ASSERT_EQ(png.At(cell.col, cell.row), Expected(WhereItWent(cell), std::min(cell.N, 30), 30))
            << cell.row << "," << cell.col;
}

TEST_F(MapCommand, TheLegendShowsEveryValueWholeInItsShortestText)
{
    struct Case {
        const char* name;
        MapGrid grid;
        std::vector<std::string> footer;  // the lines under the ramps
        int iterations = 0;               // the top of the scale, when given
        // The labels of the scale, as the figure writes them too; with no
        // cell added, the map's own top is 10.
        std::vector<std::string> scale = {"1", "10"};
    };
    const std::vector<std::string> defaults = {"x -2,2  y -1.5,2.5  size 512,512", "e 1e-06  h 0.001  uoo 1000",
                                               "search golden"};
    const Case cases[] = {
        {"the defaults", MapGrid{}, defaults},
        // Many decades on the ramp: their labels must leave out some.
        {"a scale up to 10⁸ iterations", MapGrid{}, defaults, 100000000, {"1", "10", "1000", "\u2265 100000000"}},
        {"a scale up to 2000000 iterations", MapGrid{}, defaults, 2000000, {"1", "10", "1000", "\u2265 2000000"}},
        {"a scale up to 10⁹ iterations",
         MapGrid{},
         defaults,
         1000000000,
         {"1", "100", "10\u2074", "\u2265 1000000000"}},
        {"a long window and a long uoo",
         Grid(-2.0000000000000004, 2, 1e-6, 0.001, 1234.56789),
         {"x -2.0000000000000004,2  y -1.5,2.5", "size 16,16", "e 1e-06  h 0.001  uoo 1234.56789", "search golden"}},
        {"the window -1e160,1e160",
         Grid(-1e160, 1e160, 1e-6, 0.001, 1000),
         {"x -1e+160,1e+160  y -1.5,2.5", "size 16,16", "e 1e-06  h 0.001  uoo 1000", "search golden"}},
        {"values longer than the legend is wide",
         Grid(-1.2345678901234567e-100, 1.2345678901234567e-100, 5e-324, 1.7976931348623157e308,
              -2.2250738585072014e-308),
         {"x -1.2345678901234567e-100,1.2345678901234567e-100", "y -1.5,2.5  size 16,16",
          "e 5e-324  h 1.7976931348623157e+308", "uoo -2.2250738585072014e-308  search golden"}},
    };
    for (const Case& c : cases) {
        MapPicture picture(c.grid, c.iterations);
        const std::vector<LegendText> texts = picture.LegendTexts();
        ASSERT_GE(texts.size(), c.footer.size()) << c.name;
        std::vector<std::string> footer;
        for (size_t i = texts.size() - c.footer.size(); i < texts.size(); ++i)
            footer.push_back(texts[i].text);
        EXPECT_EQ(footer, c.footer) << c.name;
        // The scale's labels stand on the line of its name.
        std::vector<std::string> scale;
        for (size_t i = 1; i < texts.size() && texts[i].y == texts[0].y; ++i)
            scale.push_back(texts[i].text);
        EXPECT_EQ(texts[0].text, "iterations") << c.name;
        EXPECT_EQ(scale, c.scale) << c.name;
        // Every text lies whole on the legend, and none on another.
        // A glyph 6 pixels across, less one, for each character of the UTF-8.
        auto right = [](const LegendText& t) {
            const auto glyphs = std::count_if(t.text.begin(), t.text.end(), [](char b) { return (b & 0xc0) != 0x80; });
            return t.x + static_cast<int>(glyphs) * 6 - 1;
        };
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

// The objective of a text, kept for the whole process, since the runs, the
// traces and the grids hold it by its address.
const TypedObjective* Objective(const std::string& text, const std::optional<std::string>& gradient = std::nullopt)
{
    static std::vector<std::unique_ptr<TypedObjective>> kept;
    std::unique_ptr<TypedObjective> f;
    std::string error;
    EXPECT_TRUE(ReadObjective(text, gradient, f, error)) << error;
    kept.push_back(std::move(f));
    return kept.back().get();
}

TEST(MapCsv, QuotedTextsReadBackWhateverTheyHold)
{
    const std::string texts[] = {
        "",
        "(x^2 + y - 11)^2 + (x + y^2 - 7)^2",
        "2*x; 6*y",
        "key=value and # a hash",
        "say \"x\" and \\ again",
        "a new line\nand\r\ta tab",
        std::string("bytes \x01\x1f\x7f\xc3\xa9 \0 end", sizeof "bytes \x01\x1f\x7f\xc3\xa9 \0 end" - 1),
    };
    for (const std::string& text : texts) {
        const std::string quoted = QuotedText(text);
        // One line, of the bytes that a header line may hold, in quotes.
        EXPECT_EQ(quoted.front(), '"');
        EXPECT_EQ(quoted.back(), '"');
        for (char c : quoted)
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << quoted;
        const std::string line = "k=" + quoted + " more";
        std::string back;
        size_t end = 0;
        ASSERT_TRUE(ReadQuotedText(line, 2, back, end)) << quoted;
        EXPECT_EQ(back, text);
        EXPECT_EQ(end, 2 + quoted.size());
    }
    EXPECT_EQ(QuotedText("a \"b\"\\\n"), "\"a \\\"b\\\"\\\\\\n\"");
    // A quoted text that does not end, or holds an escape it never writes.
    for (const char* bad : {"\"no end", "\"no end\\\"", "\"\\q\"", "\"\\x4\"", "\"\\xg0\"", "\"\\"}) {
        std::string back;
        size_t end = 0;
        EXPECT_FALSE(ReadQuotedText(bad, 0, back, end)) << bad;
    }
}

// The header names a typed function and its gradient as they were typed,
// in quotes: texts with blanks, tabs, new lines and ";" read back exactly.
TEST(MapCsv, TheHeaderNamesTheFunctionAndTheGradientAsTyped)
{
    struct Case {
        const char* function;
        std::optional<std::string> gradient;
        const char* line;  // of the header
    };
    const Case cases[] = {
        {"himmelblau", std::nullopt, "# function=\"himmelblau\"\n"},
        {"x^2 +\t3*y^2\n - 1", std::string("2*x;\t6*y"),
         "# function=\"x^2 +\\t3*y^2\\n - 1\" gradient=\"2*x;\\t6*y\"\n"},
        {" ( x )^2+y^2 ", std::nullopt, "# function=\" ( x )^2+y^2 \"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        MapGrid grid = GridOf(-1, 1, -1, 1, 4, 4);
        grid.objective = Objective(c.function, c.gradient);
        Tile tile{1, 2};
        std::string header = CsvHeader("1.0.0", grid, &tile);
        EXPECT_NE(header.find("uoo=1000 search=golden\n" + std::string(c.line) + "# tile=1/2 rows=2-3\n"),
                  std::string::npos)
            << header;
        std::FILE* in = fmemopen(header.data(), header.size(), "r");
        ASSERT_NE(in, nullptr);
        CsvHead head;
        int line;
        std::string error;
        EXPECT_TRUE(ReadCsvHead(in, head, line, error)) << error;
        std::fclose(in);
        EXPECT_EQ(head.function, std::optional<std::string>(c.function));
        EXPECT_EQ(head.gradient, c.gradient);
    }
    // Jn, built in, is named by no line, as in every part of version 1.0.0.
    EXPECT_EQ(CsvHeader("1.0.0", GridOf(-1, 1, -1, 1, 4, 4), nullptr).find("function"), std::string::npos);
}

TEST_F(MapCommand, MergeRefusesPartsOfAnotherFunctionAndNamesIt)
{
    const std::string args = "--size 6,8 --function 'x^2 + 3*y^2'";
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(Map(args + " --tile " + std::to_string(k) + "/4 --csv tile" + std::to_string(k) + ".csv").status, 0);
    ASSERT_EQ(Map("--size 6,8 --function 'x^2 + 3*y^2 ' --tile 1/4 --csv blank.csv").status, 0);
    ASSERT_EQ(Map(args + " --gradient '2*x; 6*y' --tile 1/4 --csv gradient.csv").status, 0);
    ASSERT_EQ(Map("--size 6,8 --tile 1/4 --csv jn.csv").status, 0);
    const std::string part1 = Slurp(dir_ + "tile1.csv");
    auto variant = [&](const char* name, const std::string& from, const std::string& to) {
        std::string text = part1;
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
        std::ofstream(dir_ + name, std::ios::binary) << text;
    };
    variant("unread.csv", "# function=\"x^2 + 3*y^2\"", "# function=\"x^2 + 3*\"");
    variant("no_function.csv", "# function=\"x^2 + 3*y^2\"", "# gradient=\"2*x; 6*y\"");
    variant("unended.csv", "# function=\"x^2 + 3*y^2\"", "# function=\"x^2 + 3*y^2");
    const std::vector<std::string> before = Entries(dir_);
    struct Case {
        const char* parts;
        const char* message;
    };
    const Case cases[] = {
        {"tile0.csv blank.csv tile2.csv tile3.csv",
         "descent-map: blank.csv is of another map: its function=\"x^2 + 3*y^2 \" differs from tile0.csv's "
         "function=\"x^2 + 3*y^2\"\n"},
        {"tile0.csv gradient.csv tile2.csv tile3.csv",
         "descent-map: gradient.csv is of another map: its gradient=\"2*x; 6*y\" differs from tile0.csv's gradient "
         "(none: derived)\n"},
        {"tile0.csv jn.csv tile2.csv tile3.csv",
         "descent-map: jn.csv is of another map: its function (none: Jn) differs from tile0.csv's "
         "function=\"x^2 + 3*y^2\"\n"},
        {"jn.csv tile0.csv tile2.csv tile3.csv",
         "descent-map: tile0.csv is of another map: its function=\"x^2 + 3*y^2\" differs from jn.csv's function "
         "(none: Jn)\n"},
        {"tile0.csv unread.csv tile2.csv tile3.csv",
         "descent-map: unread.csv: its header's function=\"x^2 + 3*\" cannot be read: at column 9: expected a "
         "number, x, y, a function or \"(\" after \"*\"\n"},
        {"tile0.csv no_function.csv tile2.csv tile3.csv",
         "descent-map: no_function.csv: its header gives a gradient but no function\n"},
        {"tile0.csv unended.csv tile2.csv tile3.csv",
         "descent-map: unended.csv: line 4: the quoted text of the field function does not read\n"},
    };
    for (const Case& c : cases) {
        Outcome o = Map(std::string("--merge ") + c.parts + " --png map.png --csv map.csv");
        EXPECT_EQ(o.status, 1) << c.parts;
        EXPECT_EQ(o.err, c.message) << c.parts;
        EXPECT_EQ(Entries(dir_), before) << c.parts;
    }
    // The parts of one function make the whole map; --function jn is Jn,
    // named by no line, like the parts of version 1.0.0.
    ASSERT_EQ(Map(args + " --png whole.png --csv whole.csv --svg whole.svg").status, 0);
    ASSERT_EQ(Map("--merge tile3.csv tile1.csv tile0.csv tile2.csv --png map.png --csv map.csv --svg map.svg").status,
              0);
    for (const char* kind : {"png", "csv", "svg"})
        EXPECT_EQ(Slurp(dir_ + "map." + kind), Slurp(dir_ + "whole." + kind)) << kind;
    ASSERT_EQ(Map("--size 6,8 --function jn --tile 0/2 --csv jn0.csv").status, 0);
    ASSERT_EQ(Map("--size 6,8 --tile 1/2 --csv jn1.csv").status, 0);
    ASSERT_EQ(Map("--merge jn0.csv jn1.csv --csv jn.csv").status, 0);
    ASSERT_EQ(Map("--size 6,8 --csv jn_whole.csv").status, 0);
    EXPECT_EQ(Slurp(dir_ + "jn.csv"), Slurp(dir_ + "jn_whole.csv"));
}

TEST(MapOptions, AClassicsMapShowsItsWindowWhereNoneIsGiven)
{
    struct Case {
        std::vector<const char*> args;
        double x[2], y[2];
        bool typed;  // a typed objective, not Jn built in
    };
    const Case cases[] = {
        {{"--function", "himmelblau"}, {-5, 5}, {-5, 5}, true},
        {{"--function", "himmelblau", "--x", "0,1"}, {0, 1}, {-5, 5}, true},
        {{"--function=bowl", "--y", "-1,1"}, {-6, 6}, {-1, 1}, true},
        {{"--function", "jn"}, {-2, 2}, {-1.5, 2.5}, false},
        {{"--function", "x^2 + y^2"}, {-2, 2}, {-1.5, 2.5}, true},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"descent-map"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.insert(argv.end(), {"--png", "m.png"});
        MapOptions options;
        std::string error;
        ASSERT_TRUE(ParseMapOptions(static_cast<int>(argv.size()), argv.data(), options, error)) << error;
        EXPECT_EQ(options.grid.x[0], c.x[0]) << c.args[1];
        EXPECT_EQ(options.grid.x[1], c.x[1]) << c.args[1];
        EXPECT_EQ(options.grid.y[0], c.y[0]) << c.args[1];
        EXPECT_EQ(options.grid.y[1], c.y[1]) << c.args[1];
        EXPECT_EQ(options.grid.objective != nullptr, c.typed) << c.args[1];
    }
}

// The groups of ends of a function without known minima: an end joins the
// first group whose first end lies within the tolerance, 100 e or a
// thousandth of the window's longer side, whichever is larger.
TEST(MapDestinations, EndsFormGroupsWithinTheToleranceShownByTheirShares)
{
    MapGrid grid = GridOf(-10, 10, -5, 5, 8, 8);
    grid.objective = Objective("x^2*y^2");
    EXPECT_TRUE(Destinations(grid).Grouping());
    EXPECT_EQ(Destinations(grid).Tolerance(), 20.0 / 1000);
    // A tolerance of 100 u, u = 2^-13, exact: distances that are whole
    // multiples of u are too.
    const double u = std::ldexp(1.0, -13);
    grid = GridOf(-4, 4, -3, 3, 8, 8);
    grid.objective = Objective("x^2*y^2");
    grid.params.e = u;
    Destinations d(grid);
    EXPECT_EQ(d.Tolerance(), 100 * u);
    struct End {
        double x, y;
        Ending ending;
        int group;  // -1: not grouped
    };
    const End ends[] = {
        {1, 1, Ending::converged, 0},
        {1 + 100 * u, 1, Ending::converged, 0},  // on the tolerance
        {1 + 101 * u, 1, Ending::converged, 1},  // past it
        {1 + 150 * u, 1, Ending::cycle, 1},
        {1 + 50 * u, 1 + 50 * u, Ending::converged, 0},  // near both: the first group made
        {1 + 200 * u, 1, Ending::converged, 1},
        {1 + 200 * u, 1 + 10 * u, Ending::converged, 1},
        {1 + 180 * u, 1 - 20 * u, Ending::converged, 1},
        {5, 5, Ending::left_area, -1},
        {2, 2, Ending::converged, 2},
        {3, 3, Ending::converged, 3},
        {4, 4, Ending::converged, 4},
        {-1, -1, Ending::converged, 5},
        {-2, -2, Ending::converged, 6},
        {-3, -3, Ending::converged, 7},
        {2, 2 + 10 * u, Ending::converged, 2},
        {-1, -1, Ending::stopped, -1},
    };
    std::vector<std::uint64_t> cells;
    int first_group = -1;
    for (const End& e : ends) {
        Cell cell;
        cell.end[0] = e.x;
        cell.end[1] = e.y;
        cell.ending = e.ending;
        const int where = d.Take(cell);
        if (e.group == 0 && first_group < 0)
            first_group = where;
        if (e.group >= 0) {
            EXPECT_EQ(where, first_group + e.group) << e.x << "," << e.y;
        }
        if (cells.size() <= static_cast<size_t>(where))
            cells.resize(static_cast<size_t>(where) + 1);
        ++cells[static_cast<size_t>(where)];
    }
    // In the order of their shares, the first made first among equal ones:
    // six of them, named by their mean ends to the digits the tolerance
    // tells apart; the rest, and the ends no group takes, elsewhere.
    const HueRows rows = d.Rows(cells);
    std::vector<std::string> names, texts;
    for (const ::HueRow& r : rows.rows) {
        names.push_back(r.name);
        texts.push_back(r.text);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"(1.02,1.00)", "(1.01,1.00)", "(2.00,2.00)", "(3.00,3.00)", "(4.00,4.00)",
                                        "(-1.00,-1.00)", "elsewhere", "left area", "stopped", "fault"}));
    EXPECT_EQ(texts[0], "ends near (1.02, 1.00)");
    EXPECT_EQ(texts[6], "elsewhere: the ends of smaller groups");
    EXPECT_EQ(rows.cells, (std::vector<std::uint64_t>{5, 3, 2, 1, 1, 1, 2, 1, 1, 0}));
    // Each destination's row, and the colour of the row's hue.
    for (int where = 0; where < d.Count(); ++where)
        EXPECT_LT(rows.row_of[static_cast<size_t>(where)], rows.rows.size());
}

// A classic's ends go to its known minima, each within a fortieth of the
// longer side of its window; the legends name them by their labels.
TEST(MapDestinations, AClassicsEndsGoToItsKnownMinima)
{
    MapGrid grid = GridOf(-5, 5, -5, 5, 8, 8);
    grid.objective = Objective("himmelblau");
    Destinations d(grid);
    EXPECT_FALSE(d.Grouping());
    const double ends[][2] = {{3, 2}, {3.2, 2.1}, {3.2, 2.2}, {-3.78, -3.28}, {0, 0}};
    std::vector<std::uint64_t> cells;
    for (const auto& end : ends) {
        Cell cell;
        cell.end[0] = end[0];
        cell.end[1] = end[1];
        const int where = d.Take(cell);
        if (cells.size() <= static_cast<size_t>(where))
            cells.resize(static_cast<size_t>(where) + 1);
        ++cells[static_cast<size_t>(where)];
    }
    const HueRows rows = d.Rows(cells);
    std::vector<std::string> names, texts;
    for (const ::HueRow& r : rows.rows) {
        names.push_back(r.name);
        texts.push_back(r.text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"(3,2)", "(-2.81,3.13)", "(-3.78,-3.28)", "(3.58,-1.85)", "elsewhere",
                                               "left area", "stopped", "fault"}));
    EXPECT_EQ(texts[0], "to the minimum (3, 2)");
    EXPECT_EQ(texts[4], "elsewhere: farther than 0.25 from every minimum");
    EXPECT_EQ(rows.cells, (std::vector<std::uint64_t>{2, 0, 1, 0, 2, 0, 0, 0}));
}

// The default map of himmelblau shows its four basins, each labelled: the
// classic by its known minima, the same formula typed by the groups its ends
// form, which find the same four.
TEST_F(MapCommand, HimmelblausMapShowsItsFourBasinsLabelled)
{
    struct Case {
        const char* args;
        std::vector<std::string> rows;  // of the figure's legend, the minima's
    };
    const Case cases[] = {
        {"--function himmelblau",
         {"to the minimum (3, 2)", "to the minimum (-2.81, 3.13)", "to the minimum (-3.78, -3.28)",
          "to the minimum (3.58, -1.85)"}},
        {"--function '(x^2 + y - 11)^2 + (x + y^2 - 7)^2' --x -5,5 --y -5,5",
         {"ends near (3.00, 2.00)", "ends near (-2.81, 3.13)", "ends near (-3.78, -3.28)", "ends near (3.58, -1.85)"}},
    };
    std::vector<std::string> shares;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_EQ(Map(std::string(c.args) + " --size 96,96 --svg map.svg --png map.png --csv map.csv").status, 0);
        CsvHead head;
        const std::vector<Cell> cells = CellsOf(dir_ + "map.csv", head);
        ASSERT_EQ(cells.size(), 96u * 96u);
        EXPECT_EQ(head.grid.x[0], -5);
        EXPECT_EQ(head.grid.y[1], 5);
        const std::vector<Element> svg = ElementsOf(Slurp(dir_ + "map.svg"));
        const std::vector<HueRow> rows = HueRowsOf(svg);
        ASSERT_EQ(rows.size(), 8u);
        std::vector<std::string> minima;
        double percent = 0;
        for (size_t k = 0; k < 4; ++k) {
            minima.push_back(rows[k].name);
            percent += std::strtod(rows[k].share.c_str(), nullptr);
        }
        EXPECT_EQ(minima, c.rows);
        // Every descent converges to one of the four.
        EXPECT_NEAR(percent, 100, 0.2);
        for (size_t k = 4; k < 8; ++k)
            EXPECT_EQ(rows[k].share, "0%") << rows[k].name;
        // The picture's shares are the counts of the cells, and sum to them.
        MapGrid grid = head.grid;
        grid.objective = Objective(*head.function);
        MapPicture picture(grid);
        for (const Cell& cell : cells)
            picture.Add(cell);
        const HueRows hues = picture.Hues();
        EXPECT_EQ(std::accumulate(hues.cells.begin(), hues.cells.end(), std::uint64_t{0}), cells.size());
        for (size_t k = 0; k < 4; ++k)
            shares.push_back(ShareText(hues.cells[k], cells.size()));
        // The classic's points are marked and labelled in the figure.
        if (head.function == "himmelblau") {
            std::vector<std::string> labels = TextsOf(svg, "label");
            std::sort(labels.begin(), labels.end());
            std::vector<std::string> known;
            for (const Landmark& l : FindClassic("himmelblau")->landmarks)
                known.push_back(l.label);
            std::sort(known.begin(), known.end());
            EXPECT_EQ(labels, known);
        }
    }
    // Both ways, the same basins.
    EXPECT_EQ(std::vector<std::string>(shares.begin(), shares.begin() + 4),
              std::vector<std::string>(shares.begin() + 4, shares.end()));
}

// The figures of typed maps keep their texts apart and inside, render, and
// ink every text in its box: a classic with its points, a typed function
// with a title longer than the figure is wide, a map of groups.
TEST(MapFigure, TypedMapsKeepTheirTextsApartAndRender)
{
    std::string sum;
    for (int k = 1; k <= 30; ++k)
        sum += (k > 1 ? " + " : "") + Formatted("%d*(x - y/%d)^2", k, k);
    struct Case {
        const char* name;
        std::string function;
        MapGrid grid;
    };
    const Case cases[] = {
        {"camel3 in its window", "camel3", GridOf(-2.5, 2.5, -2, 2, 40, 32)},
        {"a long formula", sum, GridOf(-1, 1, -1, 1, 16, 16)},
        {"groups of a cubic's ends", "x^3 - 3*x + y^2 + 0.1*x*y", GridOf(-3, 3, -2, 2, 30, 20)},
    };
    std::vector<std::string> inked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapGrid g = c.grid;
        g.objective = Objective(c.function);
        MapPicture picture = PictureOf(g);
        std::string svg, error;
        Layout layout;
        ASSERT_TRUE(MapSvg(picture, svg, error, &layout)) << error;
        CheckLayout(svg, layout);
        const std::string path = ProcessTempDir() + "typed_map_figure.svg";
        std::ofstream(path) << svg;
        CheckRendering(path, layout);
        CheckInk(svg, layout, inked);
        EXPECT_EQ(Joined(layout, "title", " "),
                  "Where the steepest descent on " + FunctionTitle(g.objective) + " goes");
        // Every row of the legend: its name, its share.
        const HueRows hues = picture.Hues();
        int hues_panel = -1;
        for (size_t k = 0; k < layout.panels.size(); ++k)
            if (layout.panels[k].name == "hues")
                hues_panel = static_cast<int>(k);
        std::vector<std::string> names;
        for (const PlacedText& t : layout.texts)
            if (t.kind == "legend" && t.panel == hues_panel)
                names.push_back(t.text);
        ASSERT_EQ(names.size(), hues.rows.size() + 1);
        for (size_t k = 0; k < hues.rows.size(); ++k)
            EXPECT_EQ(names[k + 1], hues.rows[k].text);
        // The picture's legend: no text on another, each inside it.
        const std::vector<LegendText> texts = picture.LegendTexts();
        auto right = [](const LegendText& t) { return t.x + Glyphs(t.text) * 6 - 1; };
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_LE(right(texts[i]), picture.LegendWidth()) << texts[i].text;
            EXPECT_LE(texts[i].y + 8, picture.LegendHeight()) << texts[i].text;
            for (size_t k = 0; k < i; ++k)
                EXPECT_FALSE(texts[i].x <= right(texts[k]) && texts[k].x <= right(texts[i]) &&
                             texts[i].y < texts[k].y + 8 && texts[k].y < texts[i].y + 8)
                    << texts[i].text << " on " << texts[k].text;
        }
        // The function's text is all there, last, wrapped at its blanks.
        const auto from = std::find_if(texts.begin(), texts.end(),
                                       [](const LegendText& t) { return t.text.rfind("function ", 0) == 0; });
        ASSERT_NE(from, texts.end());
        std::string footer;
        for (auto t = from; t != texts.end(); ++t)
            footer += (footer.empty() ? "" : " ") + t->text;
        const TypedFunction& t = g.objective->function();
        EXPECT_EQ(footer, "function " + (g.objective->classic() != nullptr ? c.function : Text(t.graph, t.f)));
    }
}

}  // namespace
