// The bits of a double, its shortest text and its reading, on every standard
// library the method is built with: some lack std::bit_cast, or
// std::to_chars and std::from_chars for doubles.
#pragma once
#include <charconv>
#include <version>

#ifdef __cpp_lib_bit_cast
#include <bit>
#endif

// The object representation of from as a To of the same size.
template <class To, class From>
constexpr To BitCast(const From& from)
{
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of the same size");
#ifdef __cpp_lib_bit_cast
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

// Room for the longest shortest text of a double, "-2.2250738585072014e-308".
inline constexpr int kShortestTextRoom = 32;

// The shortest text that reads back as x, written from first on; returns the
// end of the text. As std::to_chars writes it with no format: the fewest
// significant digits that read back exactly, the closest to x among them, in
// fixed or exponent notation, whichever is shorter (fixed on a tie), with at
// least two exponent digits ("1e-06", "1e+20"); "inf", "-inf", "nan", "-nan".
// first must have kShortestTextRoom characters of room.
char* ShortestText(char* first, double x);

// The same, found with printf and strtod alone, for standard libraries
// without std::to_chars for doubles; ShortestText uses it there.
char* ShortestTextByPrintf(char* first, double x);

// The double at the start of [first, last) as std::from_chars reads it in
// its general format: no plus sign, no leading blank, no hexadecimal (a
// "0x" reads as 0), "inf", "infinity" and "nan" in any case; value stays as
// it was where no number can be read or it is out of range.
std::from_chars_result DoubleFromChars(const char* first, const char* last, double& value);

// The same, found with strtod, for standard libraries without
// std::from_chars for doubles; DoubleFromChars uses it there. It counts
// every result that strtod flags as out of range, subnormal ones too.
std::from_chars_result DoubleFromCharsByStrtod(const char* first, const char* last, double& value);
