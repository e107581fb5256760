// The method as written, on the parameter block, with none of the guards:
// the reference that a guarded run must match wherever the guards do not fire.
#pragma once
#include <cmath>
#include <cstdint>

#include "main_module.h"
#include "min_lib2.h"
#include "run.h"

namespace unguarded {

// Every evaluation of the line function that the method below makes, counted
// here: the count a test expects of the program, from the method itself.
inline std::uint64_t evaluations = 0;
inline double J(double alf, double* u)
{
    ++evaluations;
    return ::J(alf, u);
}

inline double Min2(double* u)
{
    double s1 = (3 - std::sqrt(5.0)) / 2;
    double s2 = (std::sqrt(5.0) - 1) / 2;
    double a1 = a, b1 = b;
    double u1 = (b1 - a1) * s1 + a1;
    double u2 = (b1 - a1) * s2 + a1;
    double Ju1 = J(u1, u), Ju2 = J(u2, u);
    if (Ju1 > Ju2) {
        a1 = u1;
        u1 = u2;
        Ju1 = Ju2;
    } else {
        b1 = u2;
    }
    while (std::sqrt((b1 - a1) * (b1 - a1)) >= e) {
        u2 = a1 + b1 - u1;
        Ju2 = J(u2, u);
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
    uz = u1;
    return Ju1;
}

inline double Min1(double* u)
{
    double d = e / 100;
    double a1 = a, b1 = b, u1 = 0, u2 = 0;
    while (std::sqrt((b1 - a1) * (b1 - a1)) >= e) {
        u1 = (a1 + b1 - d) / 2;
        u2 = (a1 + b1 + d) / 2;
        double Ju1 = J(u1, u), Ju2 = J(u2, u);
        if (Ju1 > Ju2)
            a1 = u1;
        else
            b1 = u2;
    }
    uz = (u1 + u2) / 2;
    return J(uz, u);
}

// The bracket of the scan along the line function J, and the evaluations
// of J it made.
struct Scanned {
    double a, b;
    std::uint64_t evaluations;
    bool faulted;  // it ended at a value that is not finite, where the traps end the method
};

// The scan as written. With the traps on, it ends in the trap at the first
// value that is not finite; here it stops there, after that evaluation.
template <class Line>
Scanned Scan(const Line& J, double h, double Uoo)
{
    Scanned s{0, h, 1, false};
    double u1 = J(s.a);
    if (!std::isfinite(u1)) {
        s.faulted = true;
        return s;
    }
    double u2 = J(s.b);
    ++s.evaluations;
    if (!std::isfinite(u2)) {
        s.faulted = true;
        return s;
    }
    if (u1 < u2)
        return s;
    s.a = s.a - h;
    while (u1 >= u2 && Uoo - h > s.b) {
        s.a = h + s.a;
        s.b = h + s.b;
        u1 = u2;
        u2 = J(s.b);
        ++s.evaluations;
        if (!std::isfinite(u2)) {
            s.faulted = true;
            break;
        }
    }
    return s;
}

inline void FindSegm(double* u)
{
    const Scanned s = Scan([u](double alf) { return J(alf, u); }, h, Uoo);
    a = s.a;
    b = s.b;
}

inline void Gradient(const double* start, double* end, Search search)
{
    double u1[2] = {start[0], start[1]}, u[2], ug[2];
    do {
        ++N;
        u[0] = u1[0];
        u[1] = u1[1];
        Jg(u, ug);
        FindSegm(u);
        if (search == Search::dichotomy)
            Min1(u);
        else
            Min2(u);
        double alp = uz;
        for (int i = 0; i < 2; ++i)
            u1[i] = u[i] - ug[i] * alp;
    } while (ro2(u, u1) >= e && OutSpace(u1) == 1);
    end[0] = u1[0];
    end[1] = u1[1];
}

}  // namespace unguarded
