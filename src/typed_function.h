// A function of x and y typed by the user, with its gradient, typed too or
// derived, compiled and ready for a run.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "expression.h"
#include "tape.h"
#include "tape_certificate.h"

struct TypedFunction {
    Graph graph;     // the function and its gradient, sharing their subexpressions
    int f = -1;      // the function's node
    int gx = kZero;  // the gradient's nodes, kZero where a component is the constant 0
    int gy = kZero;
    Tape value;                 // evaluates f
    Tape gradient;              // evaluates gx and gy
    TapeCertificate proof;      // the proofs over its line functions, with the gradient derived from f
    std::string text;           // the function as typed
    std::string gradient_text;  // the gradient as typed; empty where it is derived
};

// Reads the function f and the gradient ("GX; GY"), or derives the gradient
// where none is given, and compiles both. On failure, error is the one-line
// message of the reader, without the program's prefix: the caller adds
// "descent: --function: " or, where the gradient is wrong, "descent:
// --gradient: "; gradient_wrong says which.
bool MakeTypedFunction(std::string_view f, std::optional<std::string_view> gradient, TypedFunction& out,
                       std::string& error, bool* gradient_wrong = nullptr);
