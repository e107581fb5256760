// descent-map: the cells of the grid, where each descent went, and the rows
// computed side by side.
#include "map.h"
#include "objective.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fault_report.h"
#include "main_module.h"
#include "min_lib2.h"
#include "ray.h"

RowSpan TileRows(int height, Tile tile)
{
    // Both ends of a tile come from the same formula, so the end of one is the start of the next
    // and no row is lost or doubled. Ten rows in 3 tiles have the edges 0, 3, 6 and 10. The
    // product is taken in 64 bits before the division.
    auto edge = [&](int k) { return static_cast<int>(static_cast<std::int64_t>(height) * k / tile.n); };
    return RowSpan{edge(tile.k), edge(tile.k + 1)};
}

// ReadParts computes these starts again and compares them exactly with those in a file, so even a
// change in the order of the arithmetic can make existing parts be refused.
void CellStart(const MapGrid& grid, int row, int col, double* start)
{
    // Half a cell in each direction; the centre of cell i lies 2i + 1 halves
    // from the edge. Taking the half first keeps a window as wide as the
    // doubles allow from overflowing.
    const double half_x = (grid.x[1] - grid.x[0]) / (2.0 * grid.width);
    const double half_y = (grid.y[1] - grid.y[0]) / (2.0 * grid.height);
    // With x from -2 to 2 and 512 columns, half_x is 0.00390625 and column 0 starts at
    // -1.99609375.
    start[0] = grid.x[0] + half_x * (2.0 * col + 1);
    // Rows count downwards from the largest y, so this one subtracts.
    start[1] = grid.y[1] - half_y * (2.0 * row + 1);
}

Cell DescendCell(const MapGrid& grid, int row, int col, const double* start)
{
    // Each cell has its own run, filled from the grid by copying; the threads of ComputeRows share
    // the grid itself, which they only read.
    RunContext run;
    run.p = grid.params;
    run.search = grid.search;
    run.objective = grid.objective;
    run.p.u0[0] = start[0];
    run.p.u0[1] = start[1];
    Cell cell;
    cell.row = row;
    cell.col = col;
    cell.start[0] = start[0];
    cell.start[1] = start[1];
    Descend(run, run.p.u0, cell.end);
    // Also on a stop, the point reached is worth a look.
    cell.jn = ObjectiveAt(run, cell.end);
    cell.N = run.N;
    cell.ending = run.end;
    cell.stop = run.work.stop;
    cell.cycle = run.cycle;
    // The kind is set for a fault alone; for every other ending the pointer stays null.
    cell.fault = run.end == Ending::fault ? FaultKindOfFlags(run.faults) : nullptr;
    cell.method = run.work.method;
    cell.made = run.work.made;
    return cell;
}

namespace {

bool Near(const double* u, double x, double y)
{
    const double dx = u[0] - x;
    const double dy = u[1] - y;
    // Compares squares and so needs no root. A point that is not a number fails the test and
    // counts as not near.
    return dx * dx + dy * dy < kReach * kReach;
}

}  // namespace

Destination WhereItWent(const Cell& cell)
{
    // These endings are destinations by themselves, wherever the point lies; a converged descent
    // or a cycle is sorted by its end point below.
    switch (cell.ending) {
    case Ending::left_area: return Destination::left_area;
    case Ending::stopped: return Destination::stopped;
    case Ending::fault: return Destination::fault;
    case Ending::converged:
    case Ending::cycle: break;
    }
    // The two points are 2 apart and kReach is 0.1, so the discs do not overlap and the order of
    // the tests does not matter.
    if (Near(cell.end, -1, 1))
        return Destination::minus_one;
    if (Near(cell.end, 1, 1))
        return Destination::plus_one;
    return Destination::elsewhere;
}

const char* DestinationName(Destination d)
{
    switch (d) {
    case Destination::minus_one: return "(-1,1)";
    case Destination::plus_one: return "(1,1)";
    case Destination::elsewhere: return "elsewhere";
    case Destination::left_area: return "left area";
    case Destination::stopped: return "stopped";
    case Destination::fault: return "fault";
    }
    return "";
}

int UsableCores()
{
    cpu_set_t set;
    // The affinity mask counts the cores given to this process, which may be fewer than the
    // machine has. If it cannot be read, the library's figure is used, raised to 1 because that
    // may be 0 when unknown.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

bool ComputeRows(const MapGrid& grid, RowSpan rows, int threads,
                 const std::function<bool(const std::vector<Cell>&)>& sink,
                 const std::function<void(const Progress&)>& progress)
{
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const int count = std::max(0, rows.last - rows.first);
    // More threads than rows would find nothing to do.
    threads = std::max(1, std::min(threads, count));

    // Workers take the rows in order, one at a time, so that the finished
    // rows come close to the order in which they are handed on.
    std::atomic<int> next{0};
    std::atomic<bool> quit{false};
    std::mutex lock;
    std::condition_variable finished;
    // Workers finish in any order, so each row has a slot of its own and a ready mark; the calling
    // thread empties the slots in order. The lock guards these and the two counters below.
    std::vector<std::vector<Cell>> done(static_cast<size_t>(count));
    std::vector<char> ready(static_cast<size_t>(count), 0);
    int rows_done = 0;
    std::uint64_t cells_done = 0;

    auto work = [&] {
        // Each descent tests the fault flags it raised; the traps must stay off.
        DisableFaultTraps();
        while (!quit.load(std::memory_order_relaxed)) {
            const int k = next.fetch_add(1);
            if (k >= count)
                break;
            const int row = rows.first + k;
            std::vector<Cell> cells(static_cast<size_t>(grid.width));
            for (int col = 0; col < grid.width; ++col) {
                double start[2];
                CellStart(grid, row, col, start);
                cells[static_cast<size_t>(col)] = DescendCell(grid, row, col, start);
            }
            // The row is computed before the lock is taken, so workers hold it just to store a
            // result. Setting ready under the lock keeps the waiting thread from missing the
            // notification between its test and its wait.
            std::lock_guard<std::mutex> hold(lock);
            done[static_cast<size_t>(k)] = std::move(cells);
            ready[static_cast<size_t>(k)] = 1;
            ++rows_done;
            cells_done += static_cast<std::uint64_t>(grid.width);
            // One wake-up is enough, as the calling thread is the only one that waits.
            finished.notify_one();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads && count > 0; ++t)
        pool.emplace_back(work);

    auto report = [&](std::unique_lock<std::mutex>& held) {
        Progress p{rows_done, count, cells_done, std::chrono::duration<double>(Clock::now() - began).count()};
        // The figures are copied first, then the lock is let go, so a slow progress callback does
        // not hold up the workers.
        held.unlock();
        progress(p);
        held.lock();
    };
    constexpr auto kTick = std::chrono::milliseconds(250);
    auto next_tick = began + kTick;
    bool ok = true;
    for (int k = 0; k < count && ok; ++k) {
        std::unique_lock<std::mutex> held(lock);
        // A notification may be for a later row, and report lets go of the lock for a while, so
        // the mark is tested again after each wake-up.
        while (!ready[static_cast<size_t>(k)]) {
            if (finished.wait_until(held, next_tick) == std::cv_status::timeout) {
                report(held);
                next_tick = Clock::now() + kTick;
            }
        }
        // Moving the row out lets its memory go at the end of this turn; the sink runs without the
        // lock.
        std::vector<Cell> cells = std::move(done[static_cast<size_t>(k)]);
        held.unlock();
        ok = sink(cells);
    }
    // After a refusal by the sink the workers finish the row in hand and take no other. They must
    // be joined before returning, since they use this function's locals by reference.
    quit = true;
    for (auto& t : pool)
        t.join();
    // Comes after the join, so the last report counts every row.
    if (ok) {
        std::unique_lock<std::mutex> held(lock);
        report(held);
    }
    return ok;
}
