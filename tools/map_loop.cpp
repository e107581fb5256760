// The yardstick of descent-map's speed: the program's own Gradient, called in
// a loop on one thread from the centre of every cell of the default map, each
// time on a parameter block and run as fresh as the program's.
// Usage: map_loop [W H [K N]]   (default 512 512, all the rows; with K and N
// every N-th row from row K, so that N loops side by side share the work
// evenly); prints the descents per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "main_module.h"
#include "map.h"
#include "min_lib2.h"
#include "run.h"

int main(int argc, char** argv)
{
    MapGrid grid;
    Tile tile;
    if (argc >= 3) {
        grid.width = std::atoi(argv[1]);
        grid.height = std::atoi(argv[2]);
    }
    if (argc >= 5)
        tile = Tile{std::atoi(argv[3]), std::atoi(argv[4])};
    if ((argc != 1 && argc != 3 && argc != 5) || grid.width < 1 || grid.height < 1 || tile.n < 1 ||
        tile.n > grid.height || tile.k < 0 || tile.k >= tile.n) {
        std::fprintf(stderr, "usage: map_loop [W H [K N]]\n");
        return 1;
    }
    const Params defaults;
    long long iterations = 0;  // so that no descent can be left out
    const auto began = std::chrono::steady_clock::now();
    int rows = 0;
    for (int row = tile.k; row < grid.height; row += tile.n, ++rows)
        for (int col = 0; col < grid.width; ++col) {
            e = defaults.e;
            h = defaults.h;
            Uoo = defaults.Uoo;
            N = 0;
            uz = 0;
            a = 0;
            b = Uoo;
            Null[0] = Null[1] = 0;
            ProgramRun() = RunContext{};
            CellStart(grid, row, col, u0);
            Gradient(u0, um);
            iterations += N;
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double cells = static_cast<double>(grid.width) * rows;
    std::printf("library loop: %.0f descents in %.3f s, %.0f descents/s (%lld iterations)\n", cells, seconds,
                cells / seconds, iterations);
    return 0;
}
