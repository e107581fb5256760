// The explorer's C API built for this machine, which runs every descent with
// the traps off as the page's WebAssembly module runs it: for each line of
// standard input, writes what the node test writes from the module, so that
// the two can be compared byte for byte. Each answer ends with a line "~".
// The lines:
//   gradient TEXT              the gradient of the next function line ("" where none comes)
//   function TEXT              sets the function: "function ok", or its refusal
//   run e h uoo x y search     the run: its ending, message, result line, counts and CSV
//   detail k                   the line search of iteration k of the last run
//   grid x0 x1 y0 y1 w h       the function at the grid's centres, as the bits of each
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bits.h"
#include "explorer_api.h"

namespace {

// A double as the bits of its 64, in hexadecimal: NaNs told apart.
std::string Bits(double x)
{
    char out[20];
    std::snprintf(out, sizeof out, "%016" PRIx64, BitCast<std::uint64_t>(x));
    return out;
}

void Doubles(const char* name, const double* v, size_t n)
{
    std::printf("%s", name);
    for (size_t i = 0; i < n; ++i)
        std::printf(" %s", Bits(v[i]).c_str());
    std::printf("\n");
}

}  // namespace

int main()
{
    std::string line, gradient;
    while (std::getline(std::cin, line)) {
        const size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (command == "gradient") {
            gradient = rest;
        } else if (command == "function") {
            if (explorer_set_function(rest.c_str(), gradient.c_str()) == 1)
                std::printf("function ok %s | %s | %s; %s | %s\n", explorer_function_name(),
                            explorer_function_formula(), explorer_function_gradient(0), explorer_function_gradient(1),
                            explorer_function_may_differ());
            else
                std::printf("function refused %s part=%d column=%d\n", explorer_function_message(),
                            explorer_function_part(), explorer_function_column());
            gradient.clear();
        } else if (command == "run") {
            double e, h, uoo, x, y;
            int search;
            if (std::sscanf(rest.c_str(), "%lf %lf %lf %lf %lf %d", &e, &h, &uoo, &x, &y, &search) != 6)
                return 2;
            explorer_run(e, h, uoo, x, y, search);
            std::string message = explorer_message();
            for (size_t at; (at = message.find('\n')) != std::string::npos;)
                message.replace(at, 1, "\\n");
            std::printf("ending %s\nmessage %s\nresult %s\nwork N=%d method=%.17g made=%.17g charged=%.17g\n%send\n",
                        explorer_ending(), message.c_str(), explorer_result_line(), explorer_iterations(),
                        explorer_evaluations(), explorer_made(), explorer_charged(), explorer_csv());
        } else if (command == "detail") {
            int k;
            if (std::sscanf(rest.c_str(), "%d", &k) != 1)
                return 2;
            const int kept = explorer_iteration(k);
            std::printf("detail %d kept=%d total=%.17g first=%d walked=%d evaluations=%.17g\n", k, kept,
                        explorer_scan_total(), explorer_scan_first(), explorer_scan_walked(),
                        explorer_iteration_evaluations());
            if (kept > 0) {
                Doubles("row", explorer_iteration_row(), kTraceColumns + 4);
                Doubles("scan", explorer_scan(), 2 * static_cast<size_t>(kept));
                Doubles("cuts", explorer_cut_data(), static_cast<size_t>(explorer_cuts()) * kCutColumns);
                const double step = explorer_step();
                Doubles("step", &step, 1);
                // The turn to the next move: an arc tangent of the C library, to its last bits.
                const double angle = explorer_angle();
                Doubles("angle", &angle, 1);
            }
        } else if (command == "grid") {
            double x0, x1, y0, y1;
            int w, h;
            if (std::sscanf(rest.c_str(), "%lf %lf %lf %lf %d %d", &x0, &x1, &y0, &y1, &w, &h) != 6 || w < 1 || h < 1)
                return 2;
            std::vector<double> values(static_cast<size_t>(w) * static_cast<size_t>(h));
            explorer_grid(x0, x1, y0, y1, w, h, values.data());
            Doubles("grid", values.data(), values.size());
        } else if (!line.empty()) {
            std::fprintf(stderr, "explorer_cases: unknown line: %s\n", line.c_str());
            return 2;
        }
        std::printf("~\n");
        std::fflush(stdout);
    }
    return 0;
}
