// The method as written, over a function and its gradient written in C: the
// reference that every tool must match on a typed function, bit for bit.
// Its line function is J(alf, u) = f(u - g(u)*alf), evaluated afresh at every
// step length, as the method writes it. With the traps on, the first
// evaluation that raises an arithmetic fault ends the method; here it ends
// the descent, which says so and where. The function's value that a row
// shows is not a number where its evaluation faults, as the tools show it.
#pragma once
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "params.h"
#include "run.h"

namespace c_method {

using Function = double (*)(double x, double y);
using Gradient = void (*)(const double* u, double* g);

// The function at u, not a number where its evaluation faults.
inline double ValueAt(Function f, const double* u)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    const double value = f(u[0], u[1]);
    const bool clean = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) == 0;
    return clean ? value : NAN;
}

// One row of the trace: the start (iteration 0), then each iteration.
struct Row {
    int iteration;
    double x, y, f;             // the point reached and the function there
    double gx, gy;              // the gradient at the point the step started from
    double alp, a, b;           // the step length and the bracket of the scan
    std::uint64_t evaluations;  // of the line function in the iteration
};

// How the descent ended: as the tools say it, and for a fault its kind as
// the fault report names it.
struct Descent {
    std::vector<Row> rows;
    Ending end = Ending::converged;
    const char* fault = nullptr;  // "Overflow", "Divide by 0" or "Domain"
    double last[2] = {0, 0};      // where it ended: on a fault, the point it had reached
    int N = 0;
    std::uint64_t evaluations = 0;  // in the whole descent
    bool budget = false;            // it went past the evaluations it was allowed
};

class Method {
public:
    Method(Function f, Gradient g, const Params& p, Search search, std::uint64_t most)
        : f_(f), g_(g), p_(p), search_(search), most_(most)
    {
    }

    Descent Run()
    {
        Descent d;
        double u1[2] = {p_.u0[0], p_.u0[1]}, u[2], ug[2];
        d.rows.push_back({0, u1[0], u1[1], Value(u1), NAN, NAN, NAN, NAN, NAN, 0});
        for (;;) {
            const std::uint64_t before = evaluations_;
            ++d.N;
            u[0] = u1[0];
            u[1] = u1[1];
            d.last[0] = u[0];
            d.last[1] = u[1];
            if (!GradientAt(u, ug) || !FindSegm(u) || !(search_ == Search::dichotomy ? Min1(u) : Min2(u)))
                return Ended(d, Ending::fault);
            if (evaluations_ > most_) {
                d.budget = true;
                return Ended(d, Ending::stopped);
            }
            const double alp = uz_;
            for (int i = 0; i < 2; ++i)
                u1[i] = u[i] - ug[i] * alp;
            if (!std::isfinite(u1[0]) || !std::isfinite(u1[1])) {
                fault_ = "Overflow";
                return Ended(d, Ending::fault);
            }
            d.rows.push_back({d.N, u1[0], u1[1], Value(u1), ug[0], ug[1], alp, a_, b_, evaluations_ - before});
            d.last[0] = u1[0];
            d.last[1] = u1[1];
            const double distance = Distance(u, u1);
            const double zero[2] = {0, 0};
            if (!std::isfinite(distance) || !std::isfinite(Distance(u1, zero))) {
                fault_ = "Overflow";
                return Ended(d, Ending::fault);
            }
            if (!(distance >= p_.e))
                return Ended(d, Ending::converged);
            if (Distance(u1, zero) > p_.Uoo)
                return Ended(d, Ending::left_area);
        }
    }

private:
    Descent& Ended(Descent& d, Ending end)
    {
        d.end = end;
        d.fault = end == Ending::fault ? fault_ : nullptr;
        d.evaluations = evaluations_;
        return d;
    }

    // ro2 as the method writes it.
    static double Distance(const double* u, const double* v)
    {
        double sum = 0;
        for (int i = 0; i < 2; ++i)
            sum = (u[i] - v[i]) * (u[i] - v[i]) + sum;
        return std::sqrt(sum);
    }

    // Whether an evaluation raised no fault; else the fault's kind is kept.
    bool Clean()
    {
        const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        if (raised == 0)
            return true;
        fault_ = raised & FE_INVALID ? "Domain" : raised & FE_DIVBYZERO ? "Divide by 0" : "Overflow";
        return false;
    }

    double Value(const double* u) const { return ValueAt(f_, u); }

    bool GradientAt(const double* u, double* g)
    {
        std::feclearexcept(FE_ALL_EXCEPT);
        g_(u, g);
        return Clean();
    }

    // J(alf, u); false where its evaluation faults.
    bool J(double alf, const double* u, double& value)
    {
        ++evaluations_;
        double ug[2], uf[2];
        std::feclearexcept(FE_ALL_EXCEPT);
        g_(u, ug);
        for (int i = 0; i < 2; ++i)
            uf[i] = u[i] - ug[i] * alf;
        value = f_(uf[0], uf[1]);
        return Clean();
    }

    bool FindSegm(const double* u)
    {
        const double h = p_.h;
        a_ = 0;
        b_ = h;
        double u1, u2;
        if (!J(a_, u, u1) || !J(b_, u, u2))
            return false;
        if (u1 < u2)
            return true;
        a_ = a_ - h;
        while (u1 >= u2 && p_.Uoo - h > b_ && evaluations_ <= most_) {
            a_ = h + a_;
            b_ = h + b_;
            u1 = u2;
            if (!J(b_, u, u2))
                return false;
        }
        return true;
    }

    bool Min2(const double* u)
    {
        const double e = p_.e;
        double s1 = (3 - std::sqrt(5.0)) / 2;
        double s2 = (std::sqrt(5.0) - 1) / 2;
        double a1 = a_, b1 = b_;
        double u1 = (b1 - a1) * s1 + a1;
        double u2 = (b1 - a1) * s2 + a1;
        double Ju1, Ju2;
        if (!J(u1, u, Ju1) || !J(u2, u, Ju2))
            return false;
        if (Ju1 > Ju2) {
            a1 = u1;
            u1 = u2;
            Ju1 = Ju2;
        } else {
            b1 = u2;
        }
        while (std::sqrt((b1 - a1) * (b1 - a1)) >= e) {
            u2 = a1 + b1 - u1;
            if (!J(u2, u, Ju2))
                return false;
            if (u2 < u1) {
                if (Ju2 > Ju1) {
                    a1 = u2;
                } else {
                    b1 = u1;
                    u1 = u2;
                    Ju1 = Ju2;
                }
            } else if (Ju1 > Ju2) {
                a1 = u1;
                u1 = u2;
                Ju1 = Ju2;
            } else {
                b1 = u2;
            }
        }
        uz_ = u1;
        return true;
    }

    bool Min1(const double* u)
    {
        const double e = p_.e;
        double d = e / 100;
        double a1 = a_, b1 = b_, u1 = 0, u2 = 0;
        while (std::sqrt((b1 - a1) * (b1 - a1)) >= e) {
            u1 = (a1 + b1 - d) / 2;
            u2 = (a1 + b1 + d) / 2;
            double Ju1, Ju2;
            if (!J(u1, u, Ju1) || !J(u2, u, Ju2))
                return false;
            if (Ju1 > Ju2)
                a1 = u1;
            else
                b1 = u2;
        }
        uz_ = (u1 + u2) / 2;
        double Juz;
        return J(uz_, u, Juz);
    }

    Function f_;
    Gradient g_;
    Params p_;
    Search search_;
    std::uint64_t most_;  // evaluations allowed, past which the descent is given up
    std::uint64_t evaluations_ = 0;
    double a_ = 0, b_ = 0, uz_ = 0;
    const char* fault_ = nullptr;
};

// The descent from p.u0 with the parameters of p.
inline Descent Descend(Function f, Gradient g, const Params& p, Search search = Search::golden,
                       std::uint64_t most = std::uint64_t{1} << 26)
{
    return Method(f, g, p, search, most).Run();
}

}  // namespace c_method
