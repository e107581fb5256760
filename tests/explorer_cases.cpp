// The explorer's C API built for this machine, which runs every descent with
// the traps off as the page's WebAssembly module runs it: for each line
// "e h uoo x y search" of standard input, writes what the node test writes
// from the module, so that the two can be compared byte for byte.
#include <cstdio>
#include <string>

#include "explorer_api.h"

int main()
{
    double e, h, uoo, x, y;
    int search;
    while (std::scanf("%lf %lf %lf %lf %lf %d", &e, &h, &uoo, &x, &y, &search) == 6) {
        explorer_run(e, h, uoo, x, y, search);
        std::string message = explorer_message();
        for (size_t at; (at = message.find('\n')) != std::string::npos;)
            message.replace(at, 1, "\\n");
        std::printf("ending %s\nmessage %s\nresult %s\nwork N=%d method=%.17g made=%.17g charged=%.17g\n%send\n",
                    explorer_ending(), message.c_str(), explorer_result_line(), explorer_iterations(),
                    explorer_evaluations(), explorer_made(), explorer_charged(), explorer_csv());
    }
    return 0;
}
