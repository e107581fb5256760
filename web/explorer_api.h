// The explorer page's window on the library: a small C API over the
// program's own descent as descent-plot follows it, the searches of one
// iteration done again with every scan point and cut, descent-plot's trace
// and figure and descent-map's cells, for the WebAssembly module that the
// page and its workers load. Every number the page shows comes from here.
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
// descent's own refusal, or that the text is not one number, with how
// descent's dialogue would read it.
const char* explorer_field_message(int field);
// The value a field was read as.
double explorer_field_value(int field);

// Runs the program's descent with these parameters and search (0 the
// golden section, 1 the dichotomy) as descent-plot follows it: the trace
// keeps what its figure draws (every row of a short path; of a long one
// those at least half a pixel apart, the end and the counts), so that a
// run of any length takes bounded memory. While it runs, the module's
// onProgress hook, where the page sets one, is called about ten times a
// second (explorer_progress_*). Returns the rows kept.
int explorer_run(double e, double h, double uoo, double x, double y, int search);
// The rows kept of the last run, kTraceColumns doubles a row, in the columns
// of descent-plot's CSV: iteration, x, y, Jn, gx, gy, alp, a, b,
// evaluations, made.
const double* explorer_trace();
// True when the trace kept every row of the run.
int explorer_kept_all();
// The length of the move that reached each row kept (not a number for the
// start): the distance the descent tests against e, or where the row before
// was left out, the step length times the gradient's length.
const double* explorer_moves();
// The result line as descent prints it, or "" where descent prints none
// (a stop, a fault).
const char* explorer_result_line();
// How the run ended: "converged", "left_area", "cycle", "stopped" or "fault".
const char* explorer_ending();
// The sentence of descent-plot's figure on how it ended.
const char* explorer_ending_text();
// What descent writes on standard error for this run, "" when nothing.
const char* explorer_message();
// The descent's N; the evaluations of the line function the method makes
// in it, those the program made, and those the budget counted.
int explorer_iterations();
double explorer_evaluations();
double explorer_made();
double explorer_charged();
// The evaluations the budget allows.
double explorer_budget();
// The trace as descent-plot writes it in CSV, "" where the trace did not
// keep every row; and descent-plot's figure of the run in SVG.
const char* explorer_csv();
const char* explorer_svg();

// While a run goes on, what it reached so far, for the onProgress hook:
// the rows not yet handed on (all of them while the path is short, then
// the latest alone), the length of the move to each, their count, and the
// iteration, evaluations of the method and evaluations made so far.
const double* explorer_progress_rows();
const double* explorer_progress_moves();
int explorer_progress_count();
double explorer_progress_iterations();
double explorer_progress_evaluations();
double explorer_progress_made();

// The line search of iteration k (1 to N) of the last run, done again from
// the point it started from (found again by the descent where the trace
// did not keep it): returns the scan points kept, all of them up to
// kScanKept, otherwise the first kScanKept and the last kScanKept, or 0
// where k is not an iteration of the run.
int explorer_iteration(int k);
// The trace row of that iteration, the point it started from and the
// gradient where it ended, in kTraceColumns + 4 doubles.
const double* explorer_iteration_row();
// The scan points kept: their step lengths and J there, in pairs.
const double* explorer_scan();
// How many scan points the method evaluates in this iteration; fewer were
// kept where there are more, and only the bracket's ends where there are
// more than the page walks again.
double explorer_scan_total();
// How many scan points from the start explorer_scan holds before its last
// ones, where points between them were left out (0: they are all in a row).
int explorer_scan_first();
// True where the scan was walked again; false where it was too long, and
// explorer_scan holds the bracket's ends alone.
int explorer_scan_walked();
// The evaluations of the line function the method makes in this iteration,
// the scan's and the search's.
double explorer_iteration_evaluations();
// The cuts of the search, kCutColumns doubles each: test points in the cut
// (1 or 2), the first's step length and J there, the second's, the segment
// a1, b1 left, and the point kept (the golden section's lowest so far, the
// dichotomy's middle of the pair).
int explorer_cuts();
const double* explorer_cut_data();
// The step the search handed back: the iteration's alp.
double explorer_step();
// The angle between this iteration's move and the next one's, in degrees:
// 90 where the search found the lowest point of the ray exactly, since the
// gradient there is perpendicular to the ray. Not a number where a move is
// missing (a zero gradient, or the run ended in this iteration).
double explorer_angle();
// J(alf, u) of the method at n step lengths along the anti-gradient from
// u = (x, y), into out.
void explorer_line(double x, double y, const double* alf, int n, double* out);

// The shortest text that reads back as x, as the trace writes numbers
// ("1e-06", "inf", "-nan").
const char* explorer_number_text(double x);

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
// The largest number of cells on a side of a map.
int explorer_map_side_limit();
}

inline constexpr int kTraceColumns = 11;
inline constexpr int kCutColumns = 8;
inline constexpr int kScanKept = 4096;
