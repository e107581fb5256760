// The four parameters of a descent with their defaults, and the rules the method needs of them.
#pragma once
#include <string>
#include <vector>

struct Params {
    double e = 0.000001;    // threshold: accuracy of the searches and of the descent
    double h = 0.001;       // step of scan of the bracketing scan
    double Uoo = 1000;      // radius of the definitions area round the origin
    double u0[2] = {7, 1};  // original point
};

// A parameter the method cannot use: which one, its value, and what it must be.
struct Refusal {
    const char* name;    // in the dialogue's words, "threshold e"
    const char* option;  // as a command-line option, "--e"
    double value;
    const char* rule;  // "it must be a finite number greater than 0"
};

// The parameters of p that the method cannot use, in the order of the block:
// e and h must be finite numbers above 0 (the searches stop on a length
// below e, the scan advances by h); Uoo and both coordinates of u0 finite.
std::vector<Refusal> Refusals(const Params& p);

// What descent writes after its name for a refused parameter: "refused
// threshold e = 0: it must be a finite number greater than 0".
std::string RefusalText(const Refusal& r);

// A value of a parameter given on a command line, or of a CSV the tools
// wrote: a decimal number as strtod reads it, the whole of the text (no
// leading blank, no hexadecimal), correctly rounded.
bool ParseNumber(const std::string& text, double& value);
