// Random typed functions as text, for the checks of the typed ray against
// the plain line: sums of squares of random polynomials with random literal
// coefficients, and sums of terms with the library's functions (and sqrt,
// abs, quotients and powers) around random polynomials. Each text reads.
#pragma once
#include <cstdint>
#include <random>
#include <string>

class RandomFunctions {
public:
    explicit RandomFunctions(std::uint64_t seed) : g_(seed) {}

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(g_); }

    // A literal coefficient: a few digits, now and then with an exponent,
    // and a sign written as the unary operator.
    std::string Coefficient()
    {
        std::string c;
        switch (Pick(4)) {
        case 0: c = std::to_string(1 + Pick(9)); break;
        case 1: c = std::to_string(Pick(10)) + "." + std::to_string(Pick(100)); break;
        case 2:
            c = std::to_string(1 + Pick(9)) + "." + std::to_string(Pick(1000)) + "e-" + std::to_string(1 + Pick(4));
            break;
        default: c = "0." + std::to_string(1 + Pick(999)); break;
        }
        return c;
    }

    // A monomial c*x^i*y^j of degree at most 3.
    std::string Monomial()
    {
        std::string m = Coefficient();
        const int i = Pick(4), j = Pick(4 - i);
        if (i > 0)
            m += i == 1 ? "*x" : "*x^" + std::to_string(i);
        if (j > 0)
            m += j == 1 ? "*y" : "*y^" + std::to_string(j);
        return m;
    }

    // A polynomial of one to four monomials, the first with a sign now and then.
    std::string Polynomial()
    {
        std::string p = Pick(4) == 0 ? "-" + Monomial() : Monomial();
        for (int n = Pick(4); n > 0; --n)
            p += (Pick(2) ? " + " : " - ") + Monomial();
        return p;
    }

    // One to three squares of polynomials, summed.
    std::string SumOfSquares()
    {
        std::string f = "(" + Polynomial() + ")^2";
        for (int n = Pick(3); n > 0; --n)
            f += " + (" + Polynomial() + ")^2";
        return f;
    }

    // A term with a function of the language round a polynomial.
    std::string Term()
    {
        const std::string p = "(" + Polynomial() + ")";
        switch (Pick(16)) {
        case 0: return Coefficient() + "*exp(" + p + ")";
        case 1: return "log(1 + " + p + "^2)";
        case 2: return "sqrt(" + Coefficient() + " + " + p + "^2)";
        case 3: return Coefficient() + "*sin(" + p + ")";
        case 4: return Coefficient() + "*cos(" + p + ")";
        case 5: return "atan(" + p + ")^2";
        case 6: return "tanh(" + p + ")^2";
        case 7: return Coefficient() + "*cosh(" + p + ")";
        case 8: return "sinh(" + p + ")^2";
        case 9: return "abs(" + p + ")";
        case 10: return "tan(" + p + ")^2";
        case 11: return "(1 + " + p + "^2)^(" + Polynomial() + ")";
        case 12: return "(1 + " + p + "^2)^" + Coefficient();
        case 13: return Coefficient() + "/(1 + " + p + "^2)";
        case 14: return "exp(-" + p + "^2)";
        default: return "log(" + p + ")";
        }
    }

    // One to three such terms and now and then a square, summed.
    std::string WithLibrary()
    {
        std::string f = Term();
        for (int n = Pick(3); n > 0; --n)
            f += (Pick(2) ? " + " : " - ") + (Pick(3) == 0 ? "(" + Polynomial() + ")^2" : Term());
        return f;
    }

    std::string Any() { return Pick(2) ? SumOfSquares() : WithLibrary(); }

private:
    std::mt19937_64 g_;
};
