// The number reader of the dialogue.
#include "number_reader.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace {

// End of input is none of these characters, so the loop that skips blanks stops there.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
int Lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int NextOfStdin(void*) { return std::getc(stdin); }

// Takes the rest of word (its first letter already taken) from the input;
// false at the first character that does not match, which stays.
bool TakeWord(CharSource& in, const char* rest)
{
    // Letters that matched before a mismatch stay consumed: for "inx" only the x goes back.
    for (; *rest != '\0'; ++rest) {
        int c = in.Get();
        if (Lower(c) != *rest) {
            in.Unget(c);
            return false;
        }
    }
    return true;
}

// inf, infinity or nan, the first letter c already taken.
bool ReadWord(CharSource& in, int c, bool negative, double& target)
{
    double value;
    if (Lower(c) == 'n') {
        if (!TakeWord(in, "an"))
            return false;
        value = std::numeric_limits<double>::quiet_NaN();
    } else {
        if (!TakeWord(in, "nf"))
            return false;
        // The character after "inf" decides: an i commits to "infinity", and anything else goes
        // back for the next read.
        int next = in.Get();
        if (Lower(next) == 'i') {
            if (!TakeWord(in, "nity"))
                return false;
        } else {
            in.Unget(next);
        }
        value = std::numeric_limits<double>::infinity();
    }
    target = negative ? -value : value;
    return true;
}

}  // namespace

int NextOfText(void* text)
{
    auto* t = static_cast<Text*>(text);
    if (t->at == t->end)
        return EOF;
    // Without the cast, a byte such as 0xFF could come out negative where char is signed and pass
    // for EOF.
    return static_cast<unsigned char>(*t->at++);
}

CharSource& StandardInput()
{
    static CharSource in{NextOfStdin, nullptr};
    return in;
}

// Whenever this returns false, target keeps its old value, which is how a default survives an
// empty or unreadable answer.
bool ReadNumber(CharSource& in, double& target)
{
    int c = in.Get();
    while (IsSpace(c))
        c = in.Get();
    if (c == EOF)
        return false;
    std::string text;  // the number as typed, without a plus sign
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        if (negative)
            text += '-';
        c = in.Get();
    }
    if (Lower(c) == 'i' || Lower(c) == 'n')
        return ReadWord(in, c, negative, target);
    bool digits = false;
    bool point = false;
    // A second point ends the number: "1.2.3" gives 1.2, and the next read starts at ".3".
    for (;; c = in.Get()) {
        if (IsDigit(c)) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        text += static_cast<char>(c);
    }
    if (!digits) {
        in.Unget(c);
        return false;
    }
    if (c == 'e' || c == 'E') {
        // The exponent is gathered apart and joined only once a digit follows, so "2e+x" reads as
        // 2, with "e+" consumed and x put back.
        std::string exponent(1, 'e');
        c = in.Get();
        if (c == '+' || c == '-') {
            exponent += static_cast<char>(c);
            c = in.Get();
        }
        if (IsDigit(c)) {
            for (; IsDigit(c); c = in.Get())
                exponent += static_cast<char>(c);
            text += exponent;
        }
    }
    in.Unget(c);
    // A number too large for a double becomes an infinity here and still counts as read.
    target = std::strtod(text.c_str(), nullptr);
    return true;
}
