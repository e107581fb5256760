// The function a run minimises: Jn, built into the program, or a function of
// x and y that the user typed, compiled for the method. The method asks the
// same of both: the value at a point, the gradient there, and whether and
// how either evaluation faulted.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "classics.h"
#include "tape_code.h"
#include "typed_function.h"

// A typed function ready for the method. Its evaluations are the tape's
// operations, each rounded once, in the order of the function's text, run
// as machine code made when it is read (tape_code.h) or by the tape's
// interpreter, with the same bits either way; a
// value or a gradient whose evaluation faulted comes out as a value that is
// not finite (a NaN where the fault left a finite value, such as
// exp(-1/x^2) at x = 0), so that the method tells a fault of a typed
// function as it tells one of Jn, and asks for its kind only then.
class TypedObjective {
public:
    // classic: the classic whose formula function is, or nullptr; typed:
    // the function as the user typed it (a classic's name, or its text);
    // code: what of its evaluations runs as machine code where it can, all
    // of them unless a comparison chooses less.
    TypedObjective(TypedFunction function, const Classic* classic, std::string typed, TapeCode::Choice code = {});
    ~TypedObjective();
    TypedObjective(const TypedObjective&) = delete;
    TypedObjective& operator=(const TypedObjective&) = delete;

    const TypedFunction& function() const { return function_; }
    // A number no other typed objective of the process has had: the
    // workspaces that threads keep for a function know it by this, never by
    // its address, which a later function may take.
    std::uint64_t serial() const { return serial_; }
    const Classic* classic() const { return classic_; }
    const std::string& typed() const { return typed_; }

    // The function at (x0, x1), finite coordinates.
    double Value(double x0, double x1) const;
    // The function at the trial point u - g*alf along the ray {u0, u1, g0,
    // g1}, as the line function evaluates it, a NaN where its evaluation
    // faults: in one call of the machine code where it runs.
    double ValueAlong(double alf, double u0, double u1, double g0, double g1) const
    {
        return value_code_.ValueAlong(alf, u0, u1, g0, g1);
    }
    // The kind of the first fault of that evaluation, as its flag (kFaultOverflow,
    // kFaultDivide, kFaultInvalid), or 0 where it raises none.
    int ValueFault(double x0, double x1) const;
    // The gradient at x into g; returns the kind of the first fault of its
    // evaluation, as its flag, or 0.
    int Gradient(const double* x, double* g) const;
    // The function at the trial points of n step lengths p[i] along a ray
    // {u0, u1, g0, g1}, each not finite where its evaluation faults.
    void Values(const double* p, int n, const double* ray, double* value) const;
    // The same at a block of TapeCode::kBlock step lengths; returns the
    // points whose evaluation faulted, a bit each, and leaves their values as
    // they came.
    unsigned Block(const double* p, const double* ray, double* value) const { return value_code_.Block(p, ray, value); }
    // Whether the function's value runs as machine code.
    bool Compiled() const { return value_code_.Ready(); }
    // Whether the scan's walks along a ray run as machine code too, and the
    // walk (TapeCode::Walk).
    bool Walks() const { return value_code_.Walks(); }
    void WalkBlocks(TapeCode::Walk& w, bool in_binade) const { value_code_.WalkBlocks(w, in_binade); }

private:
    TypedFunction function_;
    TapeCode value_code_, gradient_code_;
    const Classic* classic_;
    std::string typed_;
    std::uint64_t serial_;
};

// The objective that --function and --gradient ask for: none where it is Jn,
// built in (no function given, or the name jn without a gradient), else the
// typed function, a classic's name standing for its formula. False, with a
// one-line message that names the option ("--function: at column 7:
// expected ..."), where a text cannot be read, or a gradient is given
// without a function.
bool ReadObjective(const std::optional<std::string>& function, const std::optional<std::string>& gradient,
                   std::unique_ptr<TypedObjective>& objective, std::string& error);

// The classics as --function list prints them: a line each, the name, the
// formula and what it shows.
std::string ClassicsList();
