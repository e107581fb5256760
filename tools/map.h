// descent-map: the descent of descent from the centre of every cell of a grid
// over a window of the plane, where each one went, and the rows of cells
// computed side by side on threads.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "params.h"
#include "run.h"

class TypedObjective;

// The largest number of cells on a side.
inline constexpr int kMaxSide = 16384;

// The grid of starts and the parameters every descent on it runs with.
struct MapGrid {
    Params params;                   // e, h and Uoo; u0 is each cell's centre
    Search search = Search::golden;  // how each step's bracket is narrowed
    // The function descended: a typed one, or Jn, built in, where null.
    const TypedObjective* objective = nullptr;
    double x[2] = {-2, 2};          // the window: smallest and largest x
    double y[2] = {-1.5, 2.5};      // smallest and largest y
    int width = 512, height = 512;  // cells across and down
};

// Share K of N of the rows, counted from 0.
struct Tile {
    int k = 0;
    int n = 1;
};

// Rows first to last - 1; row 0 is the top of the window, at the largest y.
struct RowSpan {
    int first = 0;
    int last = 0;
};

// The rows of a tile: N blocks in order, whose sizes differ by one at most.
RowSpan TileRows(int height, Tile tile);

// The start of the cell in row and col: its centre.
void CellStart(const MapGrid& grid, int row, int col, double* start);

// One descent of the map and how it ended.
struct Cell {
    int row = 0, col = 0;
    double start[2] = {0, 0};
    double end[2] = {0, 0};  // point reached; on a stop, the last one reached
    double jn = 0;           // the function there: Jn, or the typed one
    int N = 0;               // iterations
    Ending ending = Ending::converged;
    Stop stop = Stop::none;       // which limit, when stopped
    std::uint64_t cycle = 0;      // points in the cycle, when it ended on one
    const char* fault = nullptr;  // the kind the fault report names, when it ended on a fault
    std::uint64_t method = 0;     // evaluations of the line function the plain method makes
    std::uint64_t made = 0;       // evaluations the program made
};

// The descent of descent from start, with the search and the function of
// the grid, on a run of its own with the traps off.
Cell DescendCell(const MapGrid& grid, int row, int col, const double* start);

// Where a descent on Jn went, the hue of its cell (map_destinations.h sorts
// the descents of every function, Jn's as these). A cycle counts like a
// converged descent, by the point where it ended: the program reports both
// with a result line.
enum class Destination : std::uint8_t {
    minus_one,  // ended within kReach of the minimum (-1, 1)
    plus_one,   // within kReach of (1, 1)
    elsewhere,  // ended anywhere else: the saddle, or where a large e stopped it
    left_area,
    stopped,
    fault,
};
inline constexpr int kDestinations = 6;
inline constexpr double kReach = 0.1;

Destination WhereItWent(const Cell& cell);

// A name of each destination, for the legend.
const char* DestinationName(Destination d);

// Computes the cells of the rows on the given number of threads and hands
// each row, in order, to sink on the calling thread; progress is called there
// too, about four times a second. Stops early when sink returns false, and
// then returns false.
struct Progress {
    int rows_done;
    int rows;
    std::uint64_t cells_done;
    double seconds;  // since the start
};
bool ComputeRows(const MapGrid& grid, RowSpan rows, int threads,
                 const std::function<bool(const std::vector<Cell>&)>& sink,
                 const std::function<void(const Progress&)>& progress);

// The cores this process may run on.
int UsableCores();
