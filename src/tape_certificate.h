// Proofs that the line function of a typed function cannot rise over a
// stretch of scan points, so that the scan passes over it and still ends
// with the bracket of the plain scan: the certificates of Jn
// (scan_certificate.h) carried over from Jn's fixed terms to any tape,
// through the interval extension of each operation of the table
// (operation_bounds.h).
#pragma once
#include <cstdint>
#include <vector>

#include "expression.h"
#include "tape.h"

// Where a ray starts, and the gradient taken there: the trial point at the
// step length p is (u0 - g0*p, u1 - g1*p).
struct RayStart {
    double u0, u1;
    double g0, g1;
};

// The line function of a typed function at the step length p, with every
// value its evaluation computes: J is bitwise the value of the typed ray at
// p, not a number where the evaluation faults.
struct TypedChain {
    double p = 0;
    double J = 0;
    std::vector<double> v;  // the values of the line's program (TapeCertificate), in its order
};

// The line function of one typed function along any ray, as a program of
// operations each rounded once: the trial point's coordinates from the step
// length, then the function's tape with every whole power written out as
// its products, every value in a place of its own. Beside it, the function's
// derivative by x and y, derived from the function (never the gradient a
// user gave, which may be wrong), for the exact fall along the ray.
class TapeCertificate {
public:
    // The certificate of no function: its proofs never hold.
    TapeCertificate() = default;
    // value: the function's tape; derived: the tape of its derivatives by
    // x and y, derived from it.
    TapeCertificate(const Tape& value, const Tape& derived);

    // The line function along ray at p, with every value on the way.
    TypedChain ChainAt(const RayStart& ray, double p) const;

    // True only when it is proven that at every scan point p_j = lo.p + j*D,
    // j = 0..m (hi.p == lo.p + m*D, m >= 1), the computed value J(p_j) is
    // finite, with no fault in its evaluation, and J(p_j) >= J(p_{j+1}) for
    // every j < m. lo and hi are chains of this certificate along ray, and
    // the stretch is as WellFormedStretch takes it; nothing is evaluated
    // between them. Its own bounds may overflow: it is called with the traps
    // held, as the scan holds them round its chains and proofs, and the
    // hold leaves the flags as they were.
    bool NoRise(const RayStart& ray, const TypedChain& lo, const TypedChain& hi, double D) const;

    // The operations of the line's program, for a test.
    int Steps() const { return static_cast<int>(line_.steps.size()); }

private:
    // One operation: value[first + i] = op(value[a], value[b]), or a^k.
    struct Step {
        Op op;
        std::int16_t k;
        bool watched;  // a result that is not finite is a fault of the function's evaluation
        std::int32_t a, b;
    };
    // The values: the leaves (initial) first, then one result per step.
    struct Program {
        std::vector<double> initial;
        std::vector<Step> steps;
        std::vector<int> outputs;
        int Values() const { return static_cast<int>(initial.size() + steps.size()); }
    };
    // The tape's constants made leaves of out: the value of each slot that
    // holds one, -1 for the others.
    static std::vector<int> Leaves(const Tape& tape, Program& out);
    // The tape's operations as steps of out, after its leaves; value holds
    // the leaves' values of the slots, x and y the values that stand for
    // the variables.
    static void Lower(const Tape& tape, std::vector<int> value, int x, int y, Program& out);

    bool RisesAtEnd(const RayStart& ray, const TypedChain& hi, double D) const;
    bool ChangesCannotRise(const RayStart& ray, const TypedChain& lo, const TypedChain& hi, double D,
                           bool& finite) const;
    bool FallBeyondRounding(const RayStart& ray, const TypedChain& lo, const TypedChain& hi, double D) const;

    // The line: value 0 is p, 1..4 are u0, g0, u1, g1, then the constants;
    // the first four steps make the trial point (X0 and X1 the second and
    // the fourth).
    Program line_;
    // The derivatives: value 0 is x, 1 is y; outputs by x and by y.
    Program derived_;
    bool made_ = false;
};
