// Reading the numbers of the dialogue, one character at a time with one
// character of push-back, as "%lf" reads them in decimal.
#pragma once
#include <cstddef>
#include <cstdio>

// A stream of characters with room for one character pushed back.
struct CharSource {
    int (*next)(void* ctx);  // next character, or EOF
    void* ctx;
    int pushed = EOF;  // the character pushed back, if not EOF

    int Get()
    {
        if (pushed != EOF) {
            int c = pushed;
            pushed = EOF;
            return c;
        }
        return next(ctx);
    }
    void Unget(int c) { pushed = c; }
};

// Characters of a text held in memory.
struct Text {
    const char* at;
    const char* end;
};
int NextOfText(void* text);

// The program's standard input.
CharSource& StandardInput();

// Skips white space, then reads a decimal number (optional sign, digits with
// at most one decimal point, optional exponent) or one of the words inf,
// infinity and nan in any case, and stores it rounded to a double in target.
// The character that ends the number stays in the input. When no number can
// be formed, target keeps its value, what was taken of the attempt is lost
// and the character that ended it stays. An exponent mark with no digits
// after it ends the number before the mark; the mark (and its sign) are lost.
bool ReadNumber(CharSource& in, double& target);
