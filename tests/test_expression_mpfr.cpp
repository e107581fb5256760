// The derived gradient is the derivative: at random points, the derived
// expressions evaluated exactly enough (MPFR, 256 bits) agree with the
// derivative that forward differentiation of the function's own graph gives
// in the same arithmetic, to within 2 units in the last place of a double.
// The derivation runs without folding its constants here, so that it is the
// formula that is compared, not the roundings of the constants folded.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "expression.h"
#include "generated_cases.h"

namespace {

// Checks symbolic differentiation against forward differentiation on one expression graph. The
// test parses an expression, lets Derive add both partial derivatives to the graph, and evaluates
// the whole graph at each point for values only. A second evaluation stops at the function's own
// node and carries a slope beside each value. Both results stay in 256 bits and are rounded to
// double once, when read, so rounding and cancellation on the way have some 200 bits to spare.
constexpr mpfr_prec_t kBits = 256;
constexpr double kUlps = 2;

// A real of 256 bits.
struct Real {
    mpfr_t v;
    Real() { mpfr_init2(v, kBits); }
    // An mpfr_t points to its digits, so a member-wise copy would have two destructors clear the
    // same memory. There is no move either: a vector of Real must get its full size at
    // construction.
    Real(const Real&) = delete;
    Real& operator=(const Real&) = delete;
    ~Real() { mpfr_clear(v); }
};

// Every node of g up to last, evaluated at (x, y), in the order of the
// graph (operands first): the value, and where by is given the derivative
// by forward differentiation, with the textbook rules.
class Evaluation {
public:
    // Fills the nodes by ascending id in one pass, so an operand must have a smaller id than the
    // node that uses it. Without derivative, slope_ stays empty and only values are computed.
    Evaluation(const Graph& g, int last, double x, double y, bool derivative, Op by = Op::kX)
        : value_(static_cast<std::size_t>(last + 1)), slope_(derivative ? static_cast<std::size_t>(last + 1) : 0)
    {
        Real t, s;
        for (int id = 0; id <= last; ++id) {
            const Node& n = g[id];
            mpfr_ptr v = value_[static_cast<std::size_t>(id)].v;
            mpfr_srcptr a = n.a >= 0 ? value_[static_cast<std::size_t>(n.a)].v : nullptr;
            mpfr_srcptr b = n.b >= 0 ? value_[static_cast<std::size_t>(n.b)].v : nullptr;
            Value(n, v, a, b, x, y);
            if (!derivative)
                continue;
            mpfr_ptr d = slope_[static_cast<std::size_t>(id)].v;
            mpfr_srcptr da = n.a >= 0 ? slope_[static_cast<std::size_t>(n.a)].v : nullptr;
            mpfr_srcptr db = n.b >= 0 ? slope_[static_cast<std::size_t>(n.b)].v : nullptr;
            switch (n.op) {
            case Op::kConst: mpfr_set_zero(d, 1); break;
            // The comparison converts to 1 or 0, so the variable differentiated by gets slope 1
            // and the other slope 0.
            case Op::kX: mpfr_set_si(d, by == Op::kX, MPFR_RNDN); break;
            case Op::kY: mpfr_set_si(d, by == Op::kY, MPFR_RNDN); break;
            case Op::kAdd: mpfr_add(d, da, db, MPFR_RNDN); break;
            case Op::kSub: mpfr_sub(d, da, db, MPFR_RNDN); break;
            case Op::kMul:
                mpfr_mul(t.v, da, b, MPFR_RNDN);
                mpfr_fma(d, a, db, t.v, MPFR_RNDN);
                break;
            case Op::kDiv:  // (da*b - a*db)/b^2
                mpfr_mul(t.v, a, db, MPFR_RNDN);
                mpfr_fms(t.v, da, b, t.v, MPFR_RNDN);
                mpfr_sqr(s.v, b, MPFR_RNDN);
                mpfr_div(d, t.v, s.v, MPFR_RNDN);
                break;
            case Op::kNeg: mpfr_neg(d, da, MPFR_RNDN); break;
            case Op::kPowInt:  // k*a^(k-1)*da
                // For k = 1 the power is a^0 = 1, even at a = 0, so the slope is da there too.
                mpfr_pow_si(t.v, a, n.k - 1, MPFR_RNDN);
                mpfr_mul_si(t.v, t.v, n.k, MPFR_RNDN);
                mpfr_mul(d, t.v, da, MPFR_RNDN);
                break;
            case Op::kPow:
                // This tests the exponent's slope at the point, which is 0 for a constant
                // exponent. It keeps the logarithm out: for a = -2 and b = 3, log(a) is NaN and
                // would stay NaN when multiplied by 0, while this branch gives 3*(-2)^2*da =
                // 12*da.
                if (mpfr_zero_p(db)) {  // b*a^(b-1)*da
                    mpfr_sub_ui(s.v, b, 1, MPFR_RNDN);
                    mpfr_pow(t.v, a, s.v, MPFR_RNDN);
                    mpfr_mul(t.v, t.v, b, MPFR_RNDN);
                    mpfr_mul(d, t.v, da, MPFR_RNDN);
                } else {  // a^b*(db*log(a) + b*da/a)
                    mpfr_log(t.v, a, MPFR_RNDN);
                    mpfr_mul(t.v, t.v, db, MPFR_RNDN);
                    mpfr_mul(s.v, b, da, MPFR_RNDN);
                    mpfr_div(s.v, s.v, a, MPFR_RNDN);
                    mpfr_add(t.v, t.v, s.v, MPFR_RNDN);
                    // v already holds a^b, because Value ran for this node before the switch.
                    mpfr_mul(d, v, t.v, MPFR_RNDN);
                }
                break;
            case Op::kSqrt:
                mpfr_mul_ui(t.v, v, 2, MPFR_RNDN);
                mpfr_div(d, da, t.v, MPFR_RNDN);
                break;
            // The sign is 0 at a = 0, so the slope at the kink is taken as 0.
            case Op::kAbs: mpfr_mul_si(d, da, mpfr_sgn(a), MPFR_RNDN); break;
            case Op::kExp: mpfr_mul(d, v, da, MPFR_RNDN); break;
            case Op::kLog: mpfr_div(d, da, a, MPFR_RNDN); break;
            case Op::kSin:
                mpfr_cos(t.v, a, MPFR_RNDN);
                mpfr_mul(d, t.v, da, MPFR_RNDN);
                break;
            case Op::kCos:
                mpfr_sin(t.v, a, MPFR_RNDN);
                mpfr_neg(t.v, t.v, MPFR_RNDN);
                mpfr_mul(d, t.v, da, MPFR_RNDN);
                break;
            case Op::kTan:
                mpfr_sqr(t.v, v, MPFR_RNDN);
                mpfr_add_ui(t.v, t.v, 1, MPFR_RNDN);
                mpfr_mul(d, t.v, da, MPFR_RNDN);
                break;
            case Op::kAtan:
                mpfr_sqr(t.v, a, MPFR_RNDN);
                mpfr_add_ui(t.v, t.v, 1, MPFR_RNDN);
                mpfr_div(d, da, t.v, MPFR_RNDN);
                break;
            case Op::kSinh:
                mpfr_cosh(t.v, a, MPFR_RNDN);
                mpfr_mul(d, t.v, da, MPFR_RNDN);
                break;
            case Op::kCosh:
                mpfr_sinh(t.v, a, MPFR_RNDN);
                mpfr_mul(d, t.v, da, MPFR_RNDN);
                break;
            case Op::kTanh:
                mpfr_sqr(t.v, v, MPFR_RNDN);
                // Near |tanh| = 1 the subtraction cancels leading bits: at a = 20 the result is
                // about 1.7e-17, which costs some 56 of the 256 bits.
                mpfr_ui_sub(t.v, 1, t.v, MPFR_RNDN);
                mpfr_mul(d, t.v, da, MPFR_RNDN);
                break;
            case Op::kSgn: mpfr_set_zero(d, 1); break;
            }
        }
    }

    double ValueOf(int id) const { return mpfr_get_d(value_[static_cast<std::size_t>(id)].v, MPFR_RNDN); }
    // Needs an Evaluation built with derivative true; otherwise slope_ is empty and the index lies
    // outside it.
    double SlopeOf(int id) const { return mpfr_get_d(slope_[static_cast<std::size_t>(id)].v, MPFR_RNDN); }

private:
    static void Value(const Node& n, mpfr_ptr v, mpfr_srcptr a, mpfr_srcptr b, double x, double y)
    {
        switch (n.op) {
        // A double has 53 significant bits, so constants and coordinates enter without rounding.
        case Op::kConst: mpfr_set_d(v, n.c, MPFR_RNDN); break;
        case Op::kX: mpfr_set_d(v, x, MPFR_RNDN); break;
        case Op::kY: mpfr_set_d(v, y, MPFR_RNDN); break;
        case Op::kAdd: mpfr_add(v, a, b, MPFR_RNDN); break;
        case Op::kSub: mpfr_sub(v, a, b, MPFR_RNDN); break;
        case Op::kMul: mpfr_mul(v, a, b, MPFR_RNDN); break;
        case Op::kDiv: mpfr_div(v, a, b, MPFR_RNDN); break;
        case Op::kNeg: mpfr_neg(v, a, MPFR_RNDN); break;
        case Op::kPowInt: mpfr_pow_si(v, a, n.k, MPFR_RNDN); break;
        case Op::kPow: mpfr_pow(v, a, b, MPFR_RNDN); break;
        case Op::kSqrt: mpfr_sqrt(v, a, MPFR_RNDN); break;
        case Op::kAbs: mpfr_abs(v, a, MPFR_RNDN); break;
        case Op::kExp: mpfr_exp(v, a, MPFR_RNDN); break;
        case Op::kLog: mpfr_log(v, a, MPFR_RNDN); break;
        case Op::kSin: mpfr_sin(v, a, MPFR_RNDN); break;
        case Op::kCos: mpfr_cos(v, a, MPFR_RNDN); break;
        case Op::kTan: mpfr_tan(v, a, MPFR_RNDN); break;
        case Op::kAtan: mpfr_atan(v, a, MPFR_RNDN); break;
        case Op::kSinh: mpfr_sinh(v, a, MPFR_RNDN); break;
        case Op::kCosh: mpfr_cosh(v, a, MPFR_RNDN); break;
        case Op::kTanh: mpfr_tanh(v, a, MPFR_RNDN); break;
        case Op::kSgn: mpfr_set_si(v, mpfr_sgn(a), MPFR_RNDN); break;
        }
    }

    std::vector<Real> value_, slope_;
};

// Within kUlps units in the last place of the larger.
bool Near(double a, double b)
{
    const double scale = std::fmax(std::fabs(a), std::fabs(b));
    // The gap to the next double above: for a scale of 1 it is 2^-52, which allows a difference of
    // 2^-51. If both are 0 it is the smallest subnormal, and the difference of 0 passes. Both
    // arguments must be finite, which the caller checks first.
    const double ulp = std::nextafter(scale, INFINITY) - scale;
    return std::fabs(a - b) <= kUlps * ulp;
}

TEST(DerivativeAgainstMpfr, DerivedGradientIsTheDerivativeOfRandomExpressions)
{
    // The fixed seed makes the points repeatable. One sequence runs through all cases, so adding a
    // case or a draw moves the points of those after it.
    std::uint64_t s = 2024;
    const auto next = [&] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 53 bits, which a double holds exactly; 2^52, the middle of their range,
        // becomes 0.
        return static_cast<double>(s >> 11) * 0x1p-52 - 1;  // in [-1, 1)
    };
    int compared = 0;
    for (int i = 0; i < kGeneratedCount; ++i) {
        const GeneratedCase& c = kGeneratedCases[i];
        Graph g;
        int f = -1;
        std::string error;
        ASSERT_TRUE(Parse(c.text, g, f, error)) << c.text << ": " << error;
        g.SetFolding(false);
        const int d[2] = {Derive(g, f, Op::kX), Derive(g, f, Op::kY)};
        for (int p = 0; p < 8; ++p) {
            const double x = 3 * next(), y = 3 * next();
            const Evaluation derived(g, g.Size() - 1, x, y, false);
            for (int k = 0; k < 2; ++k) {
                // Stops at f, since the nodes Derive added need no slopes of their own.
                const Evaluation forward(g, f, x, y, true, k == 0 ? Op::kX : Op::kY);
                const double exact = forward.SlopeOf(f);
                const double formula = d[k] == kZero ? 0.0 : derived.ValueOf(d[k]);
                // Where the function or its derivative has no finite value
                // (a pole, a domain's edge, an overflow) there is nothing to
                // compare.
                if (!std::isfinite(exact) || !std::isfinite(formula) || !std::isfinite(forward.ValueOf(f)))
                    continue;
                ++compared;
                EXPECT_TRUE(Near(formula, exact))
                    << c.text << " by "
                    << "xy"[k] << " at " << x << ", " << y << ": " << formula << " against " << exact << "\n"
                    << Text(g, d[k]);
            }
        }
    }
    // Each case offers 8 points by 2 variables, 16 comparisons. More than 4 a case must remain on
    // average, or the skips above could let the test pass with little compared.
    EXPECT_GT(compared, kGeneratedCount * 4);
}

}  // namespace
