// The typed expression: its reading (the grammar, the literals, the
// refusals and the limits), its printing, and its derivation by the rules,
// against hand-written gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bits.h"
#include "expression.h"
#include "main_module.h"
#include "tape.h"
#include "typed_function.h"

namespace {

// Texts are parsed into a Graph whose nodes are int ids, and the id of the root is then printed as
// text or C, differentiated, or compiled to a Tape and evaluated. Ids mean something only within
// their own graph, so a check that two texts give the same node parses both into one graph and
// compares the ints. Read and Error wrap Parse for texts that must be accepted and texts that must
// be refused. Most cases sit in tables, each entry run on a fresh graph so that entries cannot
// share nodes.
int Read(Graph& g, const std::string& text)
{
    int root = -1;
    std::string error;
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, so they do not
    // compile in a function that returns int. After a failed parse the caller therefore goes on
    // with whatever root holds.
    EXPECT_TRUE(Parse(text, g, root, error)) << text << ": " << error;
    return root;
}

// Returns the message for a text that must be refused. If the text is accepted, that is recorded
// as a failure here and the comparison of the message at the call will normally fail too.
std::string Error(const std::string& text)
{
    Graph g;
    int root = -1;
    std::string error;
    EXPECT_FALSE(Parse(text, g, root, error)) << text;
    return error;
}

// Compares representations, not values: unlike ==, it tells 0 from -0, and it takes a NaN as equal
// to another NaN of identical bits. Callers that accept any NaN must test for that themselves.
bool SameBits(double a, double b) { return BitCast<std::uint64_t>(a) == BitCast<std::uint64_t>(b); }

// The grammar, seen through the C the expression is computed as: every
// operation in parentheses, in the order of evaluation.
struct Reading {
    // The typed form, handed to Parse.
    const char* text;
    // The exact output expected of CText, spaces and parentheses included.
    const char* c;
};

// A whole literal exponent from -64 to 64 becomes a product, spelled out when the base is a
// variable or a constant and written with ipow when it is a larger expression, as for sin(x)^2.
// The exponent must be a literal: 1+1 folds to 2.0, yet x^(1+1) stays a pow. Folding needs both
// operands constant, so x*2*3, which is (x*2)*3, keeps both factors. (1e-160)^-2 is left unfolded
// because the square is about 1e-320 and its inverse overflows.
const Reading kReadings[] = {
    // Unary signs bind tighter than * and /, looser than ^.
    {"-x^2", "(-(x * x))"},
    {"-4*x", "((-4.0) * x)"},
    {"2*-x", "(2.0 * (-x))"},
    {"x - -y", "(x - (-y))"},
    {"-x*y", "((-x) * y)"},
    {"--x", "(-(-x))"},
    {"+x", "x"},
    {"-2^2", "(-4.0)"},
    {"(-2)^2", "4.0"},
    // Left association, and * before +.
    {"x - y - x", "((x - y) - x)"},
    {"x/y/x", "((x / y) / x)"},
    {"x + y*x", "(x + (y * x))"},
    {"(x + y)*x", "((x + y) * x)"},
    {"x*y^2", "(x * (y * y))"},
    // ^ is right associative; its right operand may carry signs.
    {"x^y^x", "pow(x, pow(y, x))"},
    {"x ^ y ^ 2", "pow(x, (y * y))"},
    {"2^3^2", "512.0"},
    {"x^-y", "pow(x, (-y))"},
    {"x^-2^2", "pow(x, (-4.0))"},
    // Whole literal exponents, with signs and parentheses, are products.
    {"x^3", "(x * x * x)"},
    {"x^-2", "(1.0 / (x * x))"},
    {"x^(-2)", "(1.0 / (x * x))"},
    {"x^-(2)", "(1.0 / (x * x))"},
    {"x^((2))", "(x * x)"},
    {"x^+2", "(x * x)"},
    {"x^--2", "(x * x)"},
    {"x^2.0", "(x * x)"},
    {"y^1e1", "(y * y * y * y * y * y * y * y * y * y)"},
    {"x^0", "1.0"},
    {"x^-0", "1.0"},
    {"log(x)^0", "1.0"},
    {"y^1", "y"},
    {"y^-1", "(1.0 / y)"},
    {"sin(x)^2", "ipow(sin(x), 2)"},
    // Any other exponent is pow.
    {"x^0.5", "pow(x, 0.5)"},
    {"x^65", "pow(x, 65.0)"},
    {"x^-65", "pow(x, (-65.0))"},
    {"x^(1+1)", "pow(x, 2.0)"},
    {"2^x", "pow(2.0, x)"},
    {"x^pi", "pow(x, 3.141592653589793)"},
    // Constants fold only where the run-time value has no fault.
    {"2*3*x", "(6.0 * x)"},
    {"x*2*3", "((x * 2.0) * 3.0)"},
    {"1/0", "(1.0 / 0.0)"},
    {"0/0", "(0.0 / 0.0)"},
    {"1e300*1e300", "(1e+300 * 1e+300)"},
    {"(1e-160)^-2", "(1.0 / (1e-160 * 1e-160))"},
    {"sqrt(4) + x", "(2.0 + x)"},
    {"sqrt(-1)", "sqrt((-1.0))"},
    {"log(0)", "log(0.0)"},
    {"exp(1000)", "exp(1000.0)"},
    // Nothing else is simplified.
    {"x*1", "(x * 1.0)"},
    {"0 + x", "(0.0 + x)"},
    {"x - x", "(x - x)"},
    {"abs(x)", "fabs(x)"},
    {"tanh(atan(cosh(sinh(tan(cos(sin(log(exp(sqrt(y))))))))))",
     "tanh(atan(cosh(sinh(tan(cos(sin(log(exp(sqrt(y))))))))))"},
    {" x\t+\r\n y ", "(x + y)"},
    {"sin (x)", "sin(x)"},
    {"pi", "3.141592653589793"},
};

// Checks two things for each entry: the C text shows how the input was grouped, and printing
// followed by parsing must lead back to the root's id. The second parse goes into the same graph,
// where an equal expression is found again instead of made anew; in another graph the ids could
// not be compared.
TEST(ExpressionReading, GrammarAsTheCItIsComputedAs)
{
    for (const Reading& r : kReadings) {
        Graph g;
        const int root = Read(g, r.text);
        EXPECT_EQ(CText(g, root), r.c) << r.text;
        // The text printed reads back as the very same node.
        int again = -1;
        std::string error;
        ASSERT_TRUE(Parse(Text(g, root), g, again, error)) << r.text << " printed " << Text(g, root) << ": " << error;
        EXPECT_EQ(again, root) << r.text << " printed " << Text(g, root);
    }
}

// Each text must become a single constant node holding the double nearest to the decimal value.
// Underflow is accepted and gives 0, as 1e-400 shows, whereas overflow is refused, as the refusals
// for 1e999 and 2e308 show.
TEST(ExpressionReading, LiteralsAreReadCorrectlyRounded)
{
    struct Literal {
        const char* text;
        double value;
    };
    // The long integers go past what a double holds exactly: 9007199254740993 is 2^53 + 1, halfway
    // between 2^53 and 2^53 + 2, so a reader that accumulates digits with its own rounding could
    // miss the expected neighbour.
    const Literal literals[] = {
        {"2", 2},
        {"0.5", 0.5},
        {".5", 0.5},
        {"5.", 5},
        {"1e-3", 0.001},
        {"2.5E+4", 25000},
        {"1E2", 100},
        {"0.1", 0.1},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"9007199254740993", 9007199254740992.0},  // the tie rounds to even
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"4.9e-324", 4.9e-324},  // the least subnormal
        {"2.4e-324", 0},         // below half of it: 0
        {"1e-400", 0},
        {"00012.5000", 12.5},
        {"pi", 0x1.921fb54442d18p+1},
    };
    for (const Literal& l : literals) {
        Graph g;
        const int root = Read(g, l.text);
        ASSERT_TRUE(g.IsConst(root)) << l.text;
        // Bits are compared so that an error in the last place, or a zero of the wrong sign, does
        // not pass.
        EXPECT_TRUE(SameBits(g[root].c, l.value)) << l.text << " read as " << g[root].c;
    }
}

// Columns count bytes from 1 through the whole text, and a line break does not restart them: in "x
// + \n  y y" the second y is byte 10. When the text ends too early, the column is one past the
// last byte, so "x +" reports column 4.
TEST(ExpressionReading, RefusalsNameTheColumnAndWhatWasExpected)
{
    // Ends in a space because each message appends its own "after ..." or "at the start".
    const std::string operand = "expected a number, x, y, a function or \"(\" ";
    const std::string names =
        ": expected x, y, pi or a function (sqrt, abs, exp, log, sin, cos, tan, atan, sinh, cosh, tanh)";
    struct Refusal {
        // These are std::string and not char pointers because one input contains a NUL byte, which
        // would cut a C string short.
        std::string text, message;
    };
    // Some entries fix where a token ends. In "2exp(x)" the e is followed by a letter, so the
    // number is just 2 and a name follows; in "1e" and "2e+x" the e does start an exponent, and
    // the number is refused for lacking digits. A long unknown name is cut to 37 characters plus
    // "...", 40 in all.
    const Refusal refusals[] = {
        {"", "the function is empty"},
        {" \t\r\n", "the function is empty"},
        {"x +", "at column 4: " + operand + "after \"+\""},
        {"*x", "at column 1: " + operand + "at the start"},
        {"x**2", "at column 3: " + operand + "after \"*\""},
        {"x + 2 * * y", "at column 9: " + operand + "after \"*\""},
        {"()", "at column 2: " + operand + "after \"(\""},
        {"x^", "at column 3: " + operand + "after \"^\""},
        {"-", "at column 2: " + operand + "after \"-\""},
        {"2x", "at column 2: expected an operator or the end after \"2\""},
        {"x y", "at column 3: expected an operator or the end after \"x\""},
        {"2(x)", "at column 2: expected an operator or the end after \"2\""},
        {"(x)(y)", "at column 4: expected an operator or the end after \")\""},
        {"pi(x)", "at column 3: expected an operator or the end after \"pi\""},
        {"1.2.3", "at column 4: expected an operator or the end after \"1.2\""},
        {"2exp(x)", "at column 2: expected an operator or the end after \"2\""},
        {"x + \n  y y", "at column 10: expected an operator or the end after \"y\""},
        {"(x", "at column 3: expected an operator or \")\" after \"x\""},
        {"((x)", "at column 5: expected an operator or \")\" after \")\""},
        {"sin(x y)", "at column 7: expected an operator or \")\" after \"x\""},
        {"x)", "at column 2: \")\" has no matching \"(\""},
        {"z", "at column 1: unknown name \"z\"" + names},
        {"sinx", "at column 1: unknown name \"sinx\"" + names},
        {"2*X", "at column 3: unknown name \"X\"" + names},
        {"x_1", "at column 1: unknown name \"x_1\"" + names},
        {std::string(50, 'a'), "at column 1: unknown name \"" + std::string(37, 'a') + "...\"" + names},
        {"sin x", "at column 5: expected \"(\" after \"sin\""},
        {"sqrt", "at column 5: expected \"(\" after \"sqrt\""},
        {"1e999", "at column 1: the number \"1e999\" is too large for a double"},
        {"x + 2e308", "at column 5: the number \"2e308\" is too large for a double"},
        {"1e", "at column 1: the number \"1e\" has no digits in its exponent"},
        {"2e+x", "at column 1: the number \"2e+\" has no digits in its exponent"},
        {".", "at column 1: unexpected character \".\""},
        {"x # y", "at column 3: unexpected character \"#\""},
        {"x, y", "at column 2: unexpected character \",\""},
        {"x = 1", "at column 3: unexpected character \"=\""},
        {"x;y", "at column 2: unexpected character \";\""},
        {"x\"", "at column 2: unexpected character '\"'"},
        {"x\x01", "at column 2: unexpected control character 0x01"},
        {"x\x7f", "at column 2: unexpected control character 0x7f"},
        {std::string("x\0", 2), "at column 2: unexpected control character 0x00"},
        {"\xc3\xa9", "at column 1: unexpected byte 0xc3, not ASCII"},
        {"x\f", "at column 2: unexpected control character 0x0c"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(Error(r.text), r.message) << r.text;
}

// Both parts are read into one graph, so they can share nodes, and each has its own root. Spaces
// around the semicolon are not part of either expression and are gone from the printed text.
TEST(ExpressionReading, GradientIsTwoExpressionsAndItsRefusalsNameThePart)
{
    Graph g;
    int gx = -1, gy = -1;
    std::string error;
    ASSERT_TRUE(ParseGradient("-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2", g, gx, gy, error)) << error;
    EXPECT_EQ(Text(g, gx), "-4*x*(y - x^2) - 4*x*(1 - x^2)");
    EXPECT_EQ(Text(g, gy), "(y - x^2)*2");

    const std::string operand = "expected a number, x, y, a function or \"(\" ";
    struct Refusal {
        std::string text, message;
    };
    // Columns refer to the whole "GX; GY" text, not to the part: in "x; y +" the missing operand
    // of GY is at column 7. The length limit, by contrast, is applied to a part: x and 4096 spaces
    // make a GX of 4097 characters.
    const Refusal refusals[] = {
        {"2*x", "expected \"GX; GY\", two expressions with \";\" between them"},
        {"x; y; 1", "at column 5: a second \";\" (expected \"GX; GY\", two expressions with one \";\" between them)"},
        {"; y", "GX is empty"},
        {"x; \t", "GY is empty"},
        {"x +; y", "in GX, at column 4: " + operand + "after \"+\""},
        {"x; y +", "in GY, at column 7: " + operand + "after \"+\""},
        {"x;2y", "in GY, at column 4: expected an operator or the end after \"2\""},
        {"x; z",
         "in GY, at column 4: unknown name \"z\": expected x, y, pi or a function (sqrt, abs, exp, log, sin, "
         "cos, tan, atan, sinh, cosh, tanh)"},
        {"x" + std::string(4096, ' ') + "; y", "GX is longer than 4096 characters"},
    };
    for (const Refusal& r : refusals) {
        Graph h;
        EXPECT_FALSE(ParseGradient(r.text, h, gx, gy, error)) << r.text;
        EXPECT_EQ(error, r.message) << r.text;
    }
}

// A sum of n x's, left to right: n distinct nodes.
std::string SumOfX(int n)
{
    std::string s = "x";
    // Starts at 1 because s already holds the first x. The n nodes are the one shared x and n - 1
    // sums, and the text is 2n - 1 characters long.
    for (int i = 1; i < n; ++i)
        s += "+x";
    return s;
}

// Each limit is tried at its bound, where reading must succeed, and one step past it, where the
// message must name that limit. The inputs are built so that no other limit is reached first.
TEST(ExpressionReading, LimitsHoldAtTheirBoundAndRefusePastIt)
{
    Graph g;
    // Spaces count towards the length: this text is exactly as long as allowed, though it holds a
    // single x.
    Read(g, "x" + std::string(kMaxTextLength - 1, ' '));
    EXPECT_EQ(Error(std::string(kMaxTextLength, ' ') + "x"), "the function is longer than 4096 characters");

    Graph sums;
    const int sum = Read(sums, SumOfX(kMaxNodes));
    EXPECT_EQ(CountNodes(sums, {sum}), kMaxNodes);
    // With 2001 terms the text is 4001 characters, still under 4096, so it is the node limit that
    // refuses it and not the length.
    EXPECT_EQ(Error(SumOfX(kMaxNodes + 1)), "the function has more than 2000 distinct subexpressions");
    // Shared subexpressions count once.
    Graph shared;
    // The four are x, y, x*y and the sum; the second x*y is the same node as the first.
    EXPECT_EQ(CountNodes(shared, {Read(shared, "x*y + x*y")}), 4);

    // Wraps x in n copies of open and n of close. An empty close serves prefix forms such as "-"
    // and "x^".
    const auto nested = [](int n, const std::string& open, const std::string& close) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += open;
        s += "x";
        for (int i = 0; i < n; ++i)
            s += close;
        return s;
    };
    Read(g, nested(kMaxDepth, "(", ")"));
    Read(g, nested(kMaxDepth - 1, "sin(", ")"));
    Read(g, nested(kMaxDepth, "-", ""));
    // The column is that of the token opening level 201. One-character openers put it at column
    // 201; "x^" takes two characters a level, so the caret is at 2 * 201 = 402; "abs(" takes four,
    // so the parenthesis is at 4 * 201 = 804. A function call thus costs one level, counted at its
    // parenthesis and not at its name.
    EXPECT_EQ(Error(nested(kMaxDepth + 1, "(", ")")), "at column 201: more than 200 levels of nesting");
    EXPECT_EQ(Error(nested(kMaxDepth + 1, "-", "")), "at column 201: more than 200 levels of nesting");
    EXPECT_EQ(Error(nested(kMaxDepth + 1, "x^", "")), "at column 402: more than 200 levels of nesting");
    Read(g, nested(kMaxDepth, "abs(", ")"));
    EXPECT_EQ(Error(nested(kMaxDepth + 1, "abs(", ")")), "at column 804: more than 200 levels of nesting");
    // Far past the limit, the reader stops at it.
    EXPECT_EQ(Error(std::string(4000, '(')), "at column 201: more than 200 levels of nesting");
}

// A derivative by the rules, written as C, beside the text it prints as.
struct Derivative {
    // The typed function, from which both derivatives are made.
    const char* f;
    // The exact text expected for the derivative by x; gy is the one by y.
    const char* gx;
    const char* gy;
    // The same derivatives as compiled C++, called with x and y. They are compared bit for bit
    // with the tape, so they must keep its order of operations: 3 * (x * x) may round differently
    // from 3 * x * x.
    std::function<double(double, double)> cx, cy;
};

// Not exercised at zero: x and y differ at every test point, so x - y is nonzero wherever this is
// called.
double Sgn(double u) { return Sign(u); }

// The texts also fix how little is simplified. Terms with a structural zero vanish and factors of
// 1 are dropped, but a factor of -1 stays, as in sgn(x - y)*-1. For x^(1+1) the new exponent is 1,
// printed as 1*1: written as x^1 it would read back as plain x, and not as the pow that is
// computed.
const Derivative kDerivatives[] = {
    {"x*y", "y", "x", [](double, double y) { return y; }, [](double x, double) { return x; }},
    {"x^2 + y^2", "2*x", "2*y", [](double x, double) { return 2 * x; }, [](double, double y) { return 2 * y; }},
    {"x^3", "3*x^2", "0", [](double x, double) { return 3 * (x * x); }, [](double, double) { return 0.0; }},
    {"x^-2", "-2*x^-3", "0", [](double x, double) { return -2 * (1 / (x * x * x)); },
     [](double, double) { return 0.0; }},
    {"x/y", "1/y", "-(x/(y*y))", [](double, double y) { return 1 / y; },
     [](double x, double y) { return -(x / (y * y)); }},
    {"y/x^2", "-(y*(2*x)/(x^2*x^2))", "1/x^2",
     [](double x, double y) { return -((y * (2 * x)) / ((x * x) * (x * x))); },
     [](double x, double) { return 1 / (x * x); }},
    {"sin(x)*cos(y)", "cos(x)*cos(y)", "sin(x)*-sin(y)", [](double x, double y) { return std::cos(x) * std::cos(y); },
     [](double x, double y) { return std::sin(x) * -std::sin(y); }},
    {"exp(x*y)", "exp(x*y)*y", "exp(x*y)*x", [](double x, double y) { return std::exp(x * y) * y; },
     [](double x, double y) { return std::exp(x * y) * x; }},
    {"sqrt(x + y)", "1/(2*sqrt(x + y))", "1/(2*sqrt(x + y))",
     [](double x, double y) { return 1 / (2 * std::sqrt(x + y)); },
     [](double x, double y) { return 1 / (2 * std::sqrt(x + y)); }},
    {"abs(x - y)", "sgn(x - y)", "sgn(x - y)*-1", [](double x, double y) { return Sgn(x - y); },
     [](double x, double y) { return Sgn(x - y) * -1; }},
    {"log(x*x)", "(x + x)/(x*x)", "0", [](double x, double) { return (x + x) / (x * x); },
     [](double, double) { return 0.0; }},
    {"x^y", "y*x^(y - 1)", "x^y*log(x)", [](double x, double y) { return y * std::pow(x, y - 1); },
     [](double x, double y) { return std::pow(x, y) * std::log(x); }},
    {"2^x", "2^x*0.6931471805599453", "0", [](double x, double) { return std::pow(2.0, x) * std::log(2.0); },
     [](double, double) { return 0.0; }},
    {"x^0.5", "0.5*x^-0.5", "0", [](double x, double) { return 0.5 * std::pow(x, -0.5); },
     [](double, double) { return 0.0; }},
    {"x^(1+1)", "2*x^(1*1)", "0", [](double x, double) { return 2 * std::pow(x, 1.0); },
     [](double, double) { return 0.0; }},
    {"tan(x)", "1 + tan(x)*tan(x)", "0", [](double x, double) { return 1 + std::tan(x) * std::tan(x); },
     [](double, double) { return 0.0; }},
    {"atan(y)", "0", "1/(1 + y*y)", [](double, double) { return 0.0; },
     [](double, double y) { return 1 / (1 + y * y); }},
    {"sinh(x) + cosh(y)", "cosh(x)", "sinh(y)", [](double x, double) { return std::cosh(x); },
     [](double, double y) { return std::sinh(y); }},
    {"tanh(x*y)", "(1 - tanh(x*y)*tanh(x*y))*y", "(1 - tanh(x*y)*tanh(x*y))*x",
     [](double x, double y) { return (1 - std::tanh(x * y) * std::tanh(x * y)) * y; },
     [](double x, double y) { return (1 - std::tanh(x * y) * std::tanh(x * y)) * x; }},
    {"cos(x)", "-sin(x)", "0", [](double x, double) { return -std::sin(x); }, [](double, double) { return 0.0; }},
    {"-x", "-1", "0", [](double, double) { return -1.0; }, [](double, double) { return 0.0; }},
    {"x - y", "1", "-1", [](double, double) { return 1.0; }, [](double, double) { return -1.0; }},
    {"-(x*y)", "-y", "-x", [](double, double y) { return -y; }, [](double x, double) { return -x; }},
    {"--x", "1", "0", [](double, double) { return 1.0; }, [](double, double) { return 0.0; }},
    {"x*x", "x + x", "0", [](double x, double) { return x + x; }, [](double, double) { return 0.0; }},
    {"x*1", "1", "0", [](double, double) { return 1.0; }, [](double, double) { return 0.0; }},
    {"0*x", "0", "0", [](double, double) { return 0.0; }, [](double, double) { return 0.0; }},
    {"(x + 1)^2*y", "2*(x + 1)*y", "(x + 1)^2", [](double x, double y) { return (2 * (x + 1)) * y; },
     [](double x, double) { return (x + 1) * (x + 1); }},
    {"pi*x", "pi", "0", [](double, double) { return 0x1.921fb54442d18p+1; }, [](double, double) { return 0.0; }},
    {"log(x)^0 + y", "0", "1", [](double, double) { return 0.0; }, [](double, double) { return 1.0; }},
    {"(y - x^2)^2 + (1 - x^2)^2", "2*(y - x^2)*-(2*x) + 2*(1 - x^2)*-(2*x)", "2*(y - x^2)",
     [](double x, double y) { return (2 * (y - x * x)) * -(2 * x) + (2 * (1 - x * x)) * -(2 * x); },
     [](double x, double y) { return 2 * (y - x * x); }},
};

// Each function is checked twice: its derivatives must print as the expected text, and their
// compiled tape must give the results of the C++ lambdas at every point.
TEST(ExpressionDerivative, RulesGiveTheHandWrittenGradients)
{
    // Signs and magnitudes are mixed so that some functions leave their domain. At (-2.5, 0.4),
    // sqrt(x + y) takes the root of -2.1 and x^y takes the log of a negative number, so NaN is an
    // expected result there.
    const double points[][2] = {{0.7, 1.3}, {-2.5, 0.4}, {3, -1.25}, {1e-3, 250}, {-0.1, -0.2}};
    for (const Derivative& d : kDerivatives) {
        Graph g;
        const int f = Read(g, d.f);
        const int gx = Derive(g, f, Op::kX), gy = Derive(g, f, Op::kY);
        EXPECT_EQ(Text(g, gx), d.gx) << d.f;
        EXPECT_EQ(Text(g, gy), d.gy) << d.f;
        // The order of the roots is the order of the outputs: out[0] is gx and out[1] is gy.
        const Tape tape = Compile(g, {gx, gy});
        TapeEvaluator eval(tape);
        for (const auto& p : points) {
            double out[2];
            // The returned fault is ignored on purpose of the comparison: out-of-domain points are
            // part of the table, and the values are what is checked.
            eval.Eval(p[0], p[1], out);
            const double cx = d.cx(p[0], p[1]), cy = d.cy(p[0], p[1]);
            // Two NaNs count as equal whatever their bits, since the sign and payload of a NaN may
            // differ between two ways of computing it.
            EXPECT_TRUE(SameBits(out[0], cx) || (std::isnan(out[0]) && std::isnan(cx)))
                << d.f << " at " << p[0] << ", " << p[1] << ": " << out[0] << " against " << cx;
            EXPECT_TRUE(SameBits(out[1], cy) || (std::isnan(out[1]) && std::isnan(cy)))
                << d.f << " at " << p[0] << ", " << p[1] << ": " << out[1] << " against " << cy;
        }
    }
}

// kZero is one fixed node id, meaning that the variable does not occur. It prints as 0, just as
// the constant 0 does, so the text cannot tell them apart and the ids are compared instead.
TEST(ExpressionDerivative, ZeroIsStructuralAndPrintsAsZero)
{
    Graph g;
    const int f = Read(g, "y*sin(y)");
    EXPECT_EQ(Derive(g, f, Op::kX), kZero);
    EXPECT_EQ(Text(g, kZero), "0");
    EXPECT_EQ(CText(g, kZero), "0.0");
    // The constant 0 times x is no structural Zero: its derivative is the
    // constant 0 itself.
    const int zero_x = Read(g, "0*x");
    EXPECT_NE(Derive(g, zero_x, Op::kX), kZero);
}

// Typed Jn, with its gradient derived and typed, is the built-in's
// arithmetic bit for bit.
TEST(ExpressionDerivative, TypedJnIsTheBuiltIn)
{
    // One function gets its gradient from the rules and the other from typed text; a gradient_text
    // that stays empty marks the derived one.
    TypedFunction derived, typed;
    std::string error;
    ASSERT_TRUE(MakeTypedFunction("(y - x^2)^2 + (1 - x^2)^2", std::nullopt, derived, error)) << error;
    ASSERT_TRUE(
        MakeTypedFunction("(y - x^2)^2 + (1 - x^2)^2", "-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2", typed, error))
        << error;
    EXPECT_EQ(typed.gradient_text, "-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2");
    EXPECT_EQ(derived.gradient_text, "");
    TapeEvaluator value(derived.value), gradient(derived.gradient), typed_gradient(typed.gradient);
    // A fixed seed makes the points the same on every run. The generator relies on unsigned
    // arithmetic wrapping modulo 2^64.
    std::uint64_t s = 12345;
    for (int i = 0; i < 20000; ++i) {
        // Points over many binades, of either sign.
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits scaled by 2^-53 give a value in [0, 1), shifted to [-0.5, 0.5). The
        // power of two runs from -30 to 30, so magnitudes reach 2^29 at most.
        const double x = std::ldexp(static_cast<double>(s >> 11) * 0x1p-53 - 0.5, static_cast<int>(s % 61) - 30);
        // The state is advanced again before y; otherwise y would equal x at every point.
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        const double y = std::ldexp(static_cast<double>(s >> 11) * 0x1p-53 - 0.5, static_cast<int>(s % 61) - 30);
        const double u[2] = {x, y};
        double j, g[2], d[2], t[2];
        value.Eval(x, y, &j);
        gradient.Eval(x, y, d);
        typed_gradient.Eval(x, y, t);
        JgAt(u, g);
        // ASSERT ends the test at the first mismatch, which keeps one wrong operation from
        // printing thousands of failures.
        ASSERT_TRUE(SameBits(j, JnAt(x, y))) << x << ", " << y;
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(SameBits(d[k], g[k])) << x << ", " << y << " component " << k;
            ASSERT_TRUE(SameBits(t[k], g[k])) << x << ", " << y << " component " << k;
        }
    }
}

// The derived gradient of a deep tree stays linear in its size: the shared
// subexpressions are made once.
TEST(ExpressionDerivative, DeepTreesHaveBoundedGradients)
{
    const auto repeat = [](int n, const std::string& open, const std::string& middle, const std::string& close) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += open;
        s += middle;
        for (int i = 0; i < n; ++i)
            s += close;
        return s;
    };
    // Alternating factors give x*y*x*y and so on, 601 in all. No prefix repeats an earlier one, so
    // every multiplication is a node of its own.
    std::string product = "x";
    for (int i = 0; i < 600; ++i)
        product += i % 2 ? "*x" : "*y";
    // The nesting stays within the 200 levels Parse allows: 199 calls at most, and 66 repeats of
    // two parentheses make 132. Adding to a repeat count can turn a case into a refusal.
    const std::string deep[] = {
        repeat(199, "sin(", "x*y", ")"), repeat(199, "tan(", "x", ")"),        repeat(66, "((", "x", ")^2 + y)"),
        repeat(99, "1.5^", "(x*y)", ""), repeat(199, "sqrt(1 + ", "x/y", ")"), product,
    };
    for (const std::string& text : deep) {
        Graph g;
        const int f = Read(g, text);
        // The size of the function alone, taken before deriving, is the yardstick for the bounds
        // below. Written out without sharing, the derivative of a long product or a deep chain
        // repeats its subexpressions and grows quadratically.
        const int n = CountNodes(g, {f});
        const int gx = Derive(g, f, Op::kX), gy = Derive(g, f, Op::kY);
        EXPECT_LE(CountNodes(g, {f, gx, gy}), 8 * n) << text.substr(0, 40);
        // The graph also keeps nodes made on the way that no root reaches, so its allowance is
        // wider than that for the reachable nodes.
        EXPECT_LE(g.Size(), 12 * n) << text.substr(0, 40);
        const Tape tape = Compile(g, {f, gx, gy});
        EXPECT_LE(tape.code.size(), static_cast<std::size_t>(8 * n)) << text.substr(0, 40);
    }
}

// Parses each printed derivative into the graph it came from and expects the id of the derivative
// itself.
TEST(ExpressionPrinting, DerivedTextsReadBackAsTheSameNodes)
{
    for (const Derivative& d : kDerivatives) {
        Graph g;
        const int f = Read(g, d.f);
        for (Op var : {Op::kX, Op::kY}) {
            const int node = Derive(g, f, var);
            const std::string text = Text(g, node);
            // Two kinds of text cannot make the round trip: "0" reads as the constant 0 and not as
            // the structural zero, and sgn is not among the functions the reader knows.
            if (node == kZero || text.find("sgn") != std::string::npos)
                continue;
            int again = -1;
            std::string error;
            ASSERT_TRUE(Parse(text, g, again, error)) << text << ": " << error;
            EXPECT_EQ(again, node) << d.f << ": " << text;
        }
    }
    // The one power past the language's, of the derivative of u^-64: the
    // same chain of products, one more.
    Graph g;
    // Deriving lowers the exponent to -65, outside the range read as a product. Printed as (x +
    // y)^-65 it would read back as a pow, so the text spells out the 64th power times one more
    // factor, while the C text can say ipow with -65.
    const int f = Read(g, "(x + y)^-64");
    EXPECT_EQ(Text(g, Derive(g, f, Op::kX)), "-64*(1/((x + y)^64*(x + y)))");
    EXPECT_EQ(CText(g, Derive(g, f, Op::kY)), "((-64.0) * ipow((x + y), -65))");
}

// Checks both printers on constants whose sign, size or role as an exponent needs care, where a
// missing parenthesis or digit would change the meaning.
TEST(ExpressionPrinting, ConstantsPrintAsTheyReadBack)
{
    struct Printed {
        const char* text;
        const char* printed;
        const char* c;
    };
    // In "x - 0*-1" the product folds to -0 and its sign is kept in both outputs. The base of
    // (-2)^x keeps its parentheses because -2^x would mean -(2^x). The exponent of x^(-2*1) is
    // printed as a product since a plain -2 would be read as 1/(x*x) and not as a pow.
    const Printed printed[] = {
        {"x*0.1", "x*0.1", "(x * 0.1)"},
        {"x*1e20", "x*1e+20", "(x * 1e+20)"},
        {"x*-2", "x*-2", "(x * (-2.0))"},
        {"x - 0*-1", "x - -0", "(x - (-0.0))"},
        {"x*5e-324", "x*5e-324", "(x * 5e-324)"},
        {"(-2)^x", "(-2)^x", "pow((-2.0), x)"},
        {"(x^2)^3", "(x^2)^3", "ipow((x * x), 3)"},
        {"-(x - y)", "-(x - y)", "(-(x - y))"},
        {"x^(-2*1)", "x^(-2*1)", "pow(x, (-2.0))"},
        {"x^-0.5", "x^-0.5", "pow(x, (-0.5))"},
        {"sqrt(x)^y^2", "sqrt(x)^y^2", "pow(sqrt(x), (y * y))"},
    };
    for (const Printed& p : printed) {
        Graph g;
        const int root = Read(g, p.text);
        EXPECT_EQ(Text(g, root), p.printed) << p.text;
        EXPECT_EQ(CText(g, root), p.c) << p.text;
    }
}

}  // namespace
