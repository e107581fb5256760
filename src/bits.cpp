// The shortest text of a double and its reading: std::to_chars and
// std::from_chars where the standard library has them for doubles, printf
// and strtod otherwise.
#include "bits.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The significant digits of a decimal in exponent form "d.ddde±x" and its
// exponent.
struct Decimal {
    char digits[20];
    int count;
    int exponent;
};

Decimal DecimalOf(const char* text)
{
    Decimal d{};
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p;
    d.exponent = std::atoi(p + 1);
    return d;
}

// The decimal one unit of its last digit above d, with as many digits.
Decimal NextUp(Decimal d)
{
    int i = d.count - 1;
    while (i >= 0 && d.digits[i] == '9')
        d.digits[i--] = '0';
    if (i >= 0) {
        ++d.digits[i];
    } else {
        d.digits[0] = '1';
        ++d.exponent;
    }
    return d;
}

bool ReadsBack(const Decimal& d, double x)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.*se%d", d.count, d.digits, d.exponent - d.count + 1);
    return std::strtod(text, nullptr) == x;
}

char* Append(char* out, const char* text, int n)
{
    std::memcpy(out, text, static_cast<size_t>(n));
    return out + n;
}

// d, the shortest decimal of m, in fixed notation, or in exponent notation
// where that is shorter. An integer too long for the digits of d is written
// in full in fixed notation, as its exact value.
char* Write(char* out, const Decimal& d, double m)
{
    char fixed[400];  // 0.000...0ddd for the smallest subnormals
    int f = 0;
    if (d.exponent >= d.count - 1) {
        f = std::snprintf(fixed, sizeof fixed, "%.0f", m);
    } else if (d.exponent >= 0) {
        for (int i = 0; i < d.count; ++i) {
            if (i == d.exponent + 1)
                fixed[f++] = '.';
            fixed[f++] = d.digits[i];
        }
    } else {
        fixed[f++] = '0';
        fixed[f++] = '.';
        for (int i = 1; i < -d.exponent; ++i)
            fixed[f++] = '0';
        for (int i = 0; i < d.count; ++i)
            fixed[f++] = d.digits[i];
    }
    char scientific[40];
    int s = 0;
    scientific[s++] = d.digits[0];
    if (d.count > 1) {
        scientific[s++] = '.';
        for (int i = 1; i < d.count; ++i)
            scientific[s++] = d.digits[i];
    }
    s += std::snprintf(scientific + s, sizeof scientific - static_cast<size_t>(s), "e%c%02d",
                       d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    return f <= s ? Append(out, fixed, f) : Append(out, scientific, s);
}

}  // namespace

char* ShortestTextByPrintf(char* first, double x)
{
    if (std::signbit(x))
        *first++ = '-';
    const double m = std::fabs(x);
    if (std::isnan(x) || std::isinf(x))
        return Append(first, std::isnan(x) ? "nan" : "inf", 3);
    if (m == 0) {
        *first = '0';
        return first + 1;
    }
    // The correctly rounded decimal of each length, from the shortest on. Where
    // it does not read back, the one a unit above can, when m sits just above
    // a power of two, whose doubles below lie closer than those above.
    for (int digits = 1;; ++digits) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*e", digits - 1, m);
        const Decimal nearest = DecimalOf(text);
        if (ReadsBack(nearest, m))
            return Write(first, nearest, m);
        const Decimal above = NextUp(nearest);
        if (ReadsBack(above, m))
            return Write(first, above, m);
    }
}

char* ShortestText(char* first, double x)
{
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, first + kShortestTextRoom, x).ptr;
#else
    return ShortestTextByPrintf(first, x);
#endif
}

std::from_chars_result DoubleFromCharsByStrtod(const char* first, const char* last, double& value)
{
    if (first == last || *first == '+' || std::isspace(static_cast<unsigned char>(*first)))
        return {first, std::errc::invalid_argument};
    const char* digits = first + (*first == '-' ? 1 : 0);
    // A hexadecimal prefix is not read: the number is its 0.
    if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        value = *first == '-' ? -0.0 : 0.0;
        return {digits + 1, std::errc{}};
    }
    if (digits == last || std::isspace(static_cast<unsigned char>(*digits)) || *digits == '+' || *digits == '-')
        return {first, std::errc::invalid_argument};
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE)
        return {stop, std::errc::result_out_of_range};
    // A sign before "nan" is the sign of the NaN, as from_chars reads it;
    // some strtod drop it.
    value = std::isnan(read) ? std::copysign(read, *first == '-' ? -1.0 : 1.0) : read;
    return {stop, std::errc{}};
}

std::from_chars_result DoubleFromChars(const char* first, const char* last, double& value)
{
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value);
#else
    return DoubleFromCharsByStrtod(first, last, value);
#endif
}
