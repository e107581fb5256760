// The typed functions that typed_tools_gen writes for the tests of the tools.
#pragma once

struct TypedToolCase {
    const char* text;                              // the function as typed
    double (*f)(double x, double y);               // its C, as the library prints it
    void (*gradient)(const double* u, double* g);  // the C of its derived gradient
    double start[2];                               // of descent and descent-plot
    double window[4];                              // of descent-map's 3 by 3 cells: x min, max, y min, max
    bool converges;                                // every descent of the window; else they leave or fault
};

extern const TypedToolCase kTypedToolCases[];
extern const int kTypedToolCount;
