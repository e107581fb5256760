// The explorer page's window on the library: a small C API over the
// program's own descent, its searches, descent-plot's trace and figure and
// descent-map's cells, for the WebAssembly module that the page and its
// workers load. Every number the page shows comes from here.
//
// Texts and arrays returned stay valid until the next call that makes the
// same kind of result. Parameters are passed as doubles that explorer_read
// has checked.
#pragma once
#include <cstdint>

extern "C" {

// The five parameters in the order of the dialogue.
enum ExplorerField { kFieldE, kFieldH, kFieldUoo, kFieldX, kFieldY, kFields };

// Reads the texts of the five fields as descent-plot reads its options
// (a decimal number, the whole of the text) and checks each value as
// descent does. Returns how many fields have a message.
int explorer_read(const char* e, const char* h, const char* uoo, const char* x, const char* y);
// The message of a field after explorer_read, "" when its value is usable:
// descent's own refusal, or that the text is not a number.
const char* explorer_field_message(int field);
// The value a field was read as.
double explorer_field_value(int field);

// Runs the program's descent with these parameters and search (0 the
// golden section, 1 the dichotomy) and records it; returns the rows of its
// trace, the start and each iteration.
int explorer_run(double e, double h, double uoo, double x, double y, int search);
// The trace of the last run, kTraceColumns doubles a row, in the columns of
// descent-plot's CSV: iteration, x, y, Jn, gx, gy, alp, a, b, evaluations, made.
const double* explorer_trace();
// The result line as descent prints it, or "" where descent prints none
// (a stop, a fault).
const char* explorer_result_line();
// How the run ended: "converged", "left_area", "cycle", "stopped" or "fault".
const char* explorer_ending();
// The sentence of descent-plot's figure on how it ended.
const char* explorer_ending_text();
// What descent writes on standard error for this run, "" when nothing.
const char* explorer_message();
// The descent's N, and the evaluations of the line function the method
// makes in it and those the program made.
int explorer_iterations();
double explorer_evaluations();
double explorer_made();
// The trace as descent-plot writes it in CSV, and its figure in SVG.
const char* explorer_csv();
const char* explorer_svg();

// The line search of iteration k (1 to N) of the last run, done again from
// the point it started from: returns the scan points kept, all of them up to
// kScanKept, otherwise the last kScanKept, next to the bracket.
int explorer_iteration(int k);
// Their step lengths and J there, in pairs.
const double* explorer_scan();
// How many scan points the method evaluates in this iteration; fewer were
// kept where there are more, and none where there are more than the page
// walks again (then only the bracket ends are kept).
double explorer_scan_total();
// The cuts of the search, kCutColumns doubles each: test points in the cut
// (1 or 2), the first's step length and J there, the second's, the segment
// a1, b1 left, and the point kept (the golden section's lowest so far, the
// dichotomy's middle of the pair).
int explorer_cuts();
const double* explorer_cut_data();
// The step the search handed back: the iteration's alp.
double explorer_step();
// J at n step lengths along the anti-gradient ray from (x, y), into out.
void explorer_line(double x, double y, const double* alf, int n, double* out);

// Jn at the centres of a grid of w by h cells over [x0, x1] by [y0, y1],
// row 0 at the top (largest y), into out.
void explorer_jn_grid(double x0, double x1, double y0, double y1, int w, int h, double* out);

// One row of descent-map's grid over [x0, x1] by [y0, y1] in w by h cells:
// for each cell where its descent went (as descent-map's hues) and its N.
// Returns the largest N of the row.
int explorer_map_row(double e, double h, double uoo, int search, double x0, double x1, double y0, double y1, int w,
                     int hgt, int row, std::uint8_t* where, std::int32_t* n);
// The start of a cell, its centre, into out[0], out[1].
void explorer_cell_start(double x0, double x1, double y0, double y1, int w, int hgt, int row, int col, double* out);
// descent-map's colours of count cells on the iteration scale whose top
// explorer_scale_top gives, as RGBA into rgba.
void explorer_map_colours(const std::uint8_t* where, const std::int32_t* n, int count, int top, std::uint8_t* rgba);
int explorer_scale_top(int largest_n);
// The names of descent-map's destinations, 0 to explorer_destinations() - 1.
int explorer_destinations();
const char* explorer_destination_name(int where);
}

inline constexpr int kTraceColumns = 11;
inline constexpr int kCutColumns = 8;
inline constexpr int kScanKept = 4096;
