// The classic test functions of minimisation, by name: each with its
// formula in the language, its known critical points as landmarks and a
// window that shows them.
#pragma once
#include <span>
#include <string_view>

enum class LandmarkKind { kMinimum, kSaddle, kMaximum };

// A known critical point, to 7 significant digits or exact.
struct Landmark {
    double x, y;
    LandmarkKind kind;
    const char* label;  // short: "minimum (3, 2)"
};

struct Classic {
    const char* name;         // as typed after --function
    const char* formula;      // in the language
    const char* description;  // one line
    std::span<const Landmark> landmarks;
    double x_min, x_max, y_min, y_max;  // the window
    bool built_in;                      // the program's own Jn, which keeps its hand-written evaluation
};

// The table, in the order --function list prints it.
std::span<const Classic> Classics();

// The classic of that name, or nullptr.
const Classic* FindClassic(std::string_view name);
