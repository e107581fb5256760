// Writes a C++ source of random typed expressions for the tests: each as
// text in the language, with blanks and spare parentheses at random, as a C
// function written here from the same random tree (so that the reader and
// the evaluator are checked against C), and as a C function of the text that
// the library's C printer gives (so that the printer is checked too).
// Usage: expression_cases_gen OUT.cpp COUNT SEED
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "expression.h"

namespace {

std::uint64_t state;

std::uint64_t Next()
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
bool Chance(int percent) { return Below(100) < percent; }

// A random tree of the generator's own, with its text in the language and
// in C, each written from the tree by the rules of the language.
enum class Kind { kX, kY, kPi, kLiteral, kSum, kDifference, kProduct, kQuotient, kMinus, kPlus, kWhole, kPow, kCall };

// How tightly the text of a tree binds, as the grammar reads it.
enum Level { kSum = 1, kProduct, kSigned, kPower, kPrimary };

struct Tree {
    Kind kind;
    std::string literal;  // kLiteral: as typed; kWhole: the exponent as typed; kCall: the function
    int k = 0;            // kWhole: the exponent's value
    std::unique_ptr<Tree> a, b;
};

using Ptr = std::unique_ptr<Tree>;

Ptr Leaf(Kind kind, std::string literal = "")
{
    Ptr t(new Tree{kind, std::move(literal), 0, nullptr, nullptr});
    return t;
}

Ptr Node(Kind kind, Ptr a, Ptr b = nullptr, std::string literal = "", int k = 0)
{
    Ptr t(new Tree{kind, std::move(literal), k, nullptr, nullptr});
    t->a = std::move(a);
    t->b = std::move(b);
    return t;
}

// Literals of every form the language reads.
const char* const kLiterals[] = {"2",   "3",   "0.5",   ".5",     "5.",     "1e-3", "2.5E+1", "1.25e2",
                                 "0.1", "7",   "10",    "0.001",  "1.5",    "2.25", "100",    "0",
                                 "1",   "0.3", "1e300", "1e-310", "4.5e-3", "1E2",  "12.5",   "0.75",
                                 "3.0", "6",   ".125",  "1e-1",   "2.",     "9.75", "1e10",   "11"};
const char* const kFunctions[] = {"sqrt", "abs", "exp", "log", "sin", "cos", "tan", "atan", "sinh", "cosh", "tanh"};

// Exponents of whole powers, as typed, and their values.
struct Exponent {
    const char* text;
    int k;
};
const Exponent kWholes[] = {{"2", 2},    {"3", 3},   {"2", 2},     {"4", 4},     {"0", 0},     {"1", 1},   {"-1", -1},
                            {"-2", -2},  {"-3", -3}, {"(-2)", -2}, {"-(2)", -2}, {"+3", 3},    {"2.0", 2}, {"5", 5},
                            {"1e1", 10}, {"64", 64}, {"-64", -64}, {"- - 2", 2}, {"((3))", 3}, {"-0", 0},  {"7", 7}};

Ptr Random(int depth);
Ptr AnyPowExponent(int depth);

Ptr RandomLeaf()
{
    switch (Below(6)) {
    case 0:
    case 1: return Leaf(Kind::kX);
    case 2: return Leaf(Kind::kY);
    case 3:
        if (Chance(30))
            return Leaf(Kind::kPi);
        [[fallthrough]];
    default: return Leaf(Kind::kLiteral, kLiterals[Below(sizeof kLiterals / sizeof kLiterals[0])]);
    }
}

// Whether t is a literal with only signs round it, whose value is whole and
// at most 64: as an exponent, a whole power.
bool WholeLiteral(const Tree& t, double sign = 1)
{
    if (t.kind == Kind::kMinus || t.kind == Kind::kPlus)
        return WholeLiteral(*t.a, t.kind == Kind::kMinus ? -sign : sign);
    if (t.kind != Kind::kLiteral)
        return false;
    const double v = std::strtod(t.literal.c_str(), nullptr);
    return v == static_cast<int>(v) && v <= 64 && v >= -64;
}

// The exponent of pow: anything but a whole literal.
Ptr RandomPowExponent(int depth)
{
    for (;;) {
        Ptr e = AnyPowExponent(depth);
        if (!WholeLiteral(*e))
            return e;
    }
}

Ptr AnyPowExponent(int depth)
{
    switch (Below(6)) {
    case 0: return Leaf(Kind::kLiteral, Chance(50) ? "0.5" : "1.5");
    case 1: return Node(Kind::kMinus, Leaf(Kind::kLiteral, "0.5"));
    case 2: return Leaf(Kind::kLiteral, Chance(50) ? "65" : "100");
    case 3: return Leaf(Chance(50) ? Kind::kX : Kind::kY);
    case 4: return Node(Kind::kSum, Leaf(Kind::kLiteral, "1"), Leaf(Kind::kLiteral, "1"));
    default: return Random(depth - 1);
    }
}

Ptr Random(int depth)
{
    if (depth <= 0 || Chance(20))
        return RandomLeaf();
    switch (Below(13)) {
    case 0:
    case 1: return Node(Kind::kSum, Random(depth - 1), Random(depth - 1));
    case 2: return Node(Kind::kDifference, Random(depth - 1), Random(depth - 1));
    case 3:
    case 4: return Node(Kind::kProduct, Random(depth - 1), Random(depth - 1));
    case 5: return Node(Kind::kQuotient, Random(depth - 1), Random(depth - 1));
    case 6: return Node(Chance(75) ? Kind::kMinus : Kind::kPlus, Random(depth - 1));
    case 7:
    case 8: {
        const Exponent& e = kWholes[Below(sizeof kWholes / sizeof kWholes[0])];
        // Long chains of products only of a variable or a literal, so that
        // the C text, which writes the base again for every factor, stays
        // short.
        Ptr base = (e.k > 4 || e.k < -4) ? RandomLeaf() : Random(depth > 3 ? 2 : depth - 1);
        return Node(Kind::kWhole, std::move(base), nullptr, e.text, e.k);
    }
    case 9: return Node(Kind::kPow, Random(depth - 1), RandomPowExponent(depth));
    default: return Node(Kind::kCall, Random(depth - 1), nullptr, kFunctions[Below(11)]);
    }
}

Level LevelOf(const Tree& t)
{
    switch (t.kind) {
    case Kind::kSum:
    case Kind::kDifference: return kSum;
    case Kind::kProduct:
    case Kind::kQuotient: return kProduct;
    case Kind::kMinus:
    case Kind::kPlus: return kSigned;
    case Kind::kWhole:
    case Kind::kPow: return kPower;
    default: return kPrimary;
    }
}

// Whether spare parentheses and blanks may be added: not in the deep trees,
// whose nesting and length are close to the limits already.
bool spare = true;

// Blanks between tokens, at random: none mostly, and every kind of white
// space the language takes.
std::string Blank()
{
    if (!spare || !Chance(25))
        return "";
    const char* const kBlanks[] = {" ", " ", "  ", "\t", "\n", "\r\n", " \t "};
    return kBlanks[Below(7)];
}

std::string Text(const Tree& t, int level);

std::string Parenthesised(const Tree& t) { return "(" + Blank() + Text(t, kSum) + Blank() + ")"; }

// The text of t where the grammar needs at least level: in parentheses where
// it binds less tightly, and now and then in spare ones.
std::string Text(const Tree& t, int level)
{
    if (LevelOf(t) < level || (spare && Chance(8)))
        return Parenthesised(t);
    const std::string s = Blank();
    switch (t.kind) {
    case Kind::kX: return "x";
    case Kind::kY: return "y";
    case Kind::kPi: return "pi";
    case Kind::kLiteral: return t.literal;
    case Kind::kSum: return Text(*t.a, kSum) + s + "+" + Blank() + Text(*t.b, kProduct);
    case Kind::kDifference: return Text(*t.a, kSum) + s + "-" + Blank() + Text(*t.b, kProduct);
    case Kind::kProduct: return Text(*t.a, kProduct) + s + "*" + Blank() + Text(*t.b, kSigned);
    case Kind::kQuotient: return Text(*t.a, kProduct) + s + "/" + Blank() + Text(*t.b, kSigned);
    case Kind::kMinus: return "-" + s + Text(*t.a, kSigned);
    case Kind::kPlus: return "+" + s + Text(*t.a, kSigned);
    case Kind::kWhole: return Text(*t.a, kPrimary) + s + "^" + Blank() + t.literal;
    case Kind::kPow: return Text(*t.a, kPrimary) + s + "^" + Blank() + Text(*t.b, kSigned);
    case Kind::kCall: return t.literal + s + "(" + Blank() + Text(*t.a, kSum) + Blank() + ")";
    }
    return "";
}

std::string CLiteral(const std::string& literal)
{
    return literal.find_first_of(".eE") == std::string::npos ? literal + ".0" : literal;
}

// The same tree as C: every operation in parentheses.
std::string C(const Tree& t)
{
    switch (t.kind) {
    case Kind::kX: return "x";
    case Kind::kY: return "y";
    case Kind::kPi: return "3.14159265358979323846";
    case Kind::kLiteral: return CLiteral(t.literal);
    case Kind::kSum: return "(" + C(*t.a) + " + " + C(*t.b) + ")";
    case Kind::kDifference: return "(" + C(*t.a) + " - " + C(*t.b) + ")";
    case Kind::kProduct: return "(" + C(*t.a) + " * " + C(*t.b) + ")";
    case Kind::kQuotient: return "(" + C(*t.a) + " / " + C(*t.b) + ")";
    case Kind::kMinus: return "(-" + C(*t.a) + ")";
    case Kind::kPlus: return C(*t.a);
    case Kind::kWhole: {
        // k = 0 is 1 whatever the base, k = 1 the base, and otherwise the
        // products left to right, and 1 over them for a negative k.
        const int m = t.k < 0 ? -t.k : t.k;
        if (m == 0)
            return "1.0";
        const std::string base = C(*t.a);
        std::string p = base;
        for (int i = 1; i < m; ++i)
            p = "(" + p + " * " + base + ")";
        return t.k < 0 ? "(1.0 / " + p + ")" : p;
    }
    case Kind::kPow: return "pow(" + C(*t.a) + ", " + C(*t.b) + ")";
    case Kind::kCall: {
        const std::string name = t.literal == "abs" ? "fabs" : t.literal;
        return name + "(" + C(*t.a) + ")";
    }
    }
    return "";
}

// Deep trees: nesting up to the reader's limit, and a long sum.
Ptr Deep(int which)
{
    Ptr t = Leaf(Kind::kX);
    switch (which) {
    case 0:
        for (int i = 0; i < 199; ++i)
            t = Node(Kind::kCall, std::move(t), nullptr, i % 2 ? "sin" : "atan");
        break;
    case 1:
        for (int i = 0; i < 199; ++i)
            t = Node(Kind::kMinus, std::move(t));
        break;
    case 2:
        for (int i = 0; i < 60; ++i)
            t = Node(Kind::kWhole, Node(Kind::kSum, std::move(t), Leaf(Kind::kLiteral, "0.5")), nullptr, "-1", -1);
        break;
    case 3:
        for (int i = 0; i < 400; ++i)
            t = Node(i % 3 ? Kind::kSum : Kind::kDifference, std::move(t),
                     Node(Kind::kProduct, Leaf(Kind::kLiteral, kLiterals[i % 30]), Leaf(i % 2 ? Kind::kX : Kind::kY)));
        break;
    default:
        for (int i = 0; i < 99; ++i)
            t = Node(Kind::kPow, Leaf(Kind::kLiteral, "1.001"), std::move(t));
        break;
    }
    return t;
}

// The text as a C string literal.
std::string Quoted(const std::string& text)
{
    std::string q = "\"";
    for (char c : text) {
        if (c == '\n')
            q += "\\n";
        else if (c == '\r')
            q += "\\r";
        else if (c == '\t')
            q += "\\t";
        else
            q += c;
    }
    return q + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: expression_cases_gen OUT.cpp COUNT SEED\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    state = std::strtoull(argv[3], nullptr, 10);
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by expression_cases_gen: random expressions, their C and the C the library prints.\n");
    std::fprintf(out, "#include <cmath>\n\n#include \"generated_cases.h\"\n\nusing namespace std;\n\n");
    // The C printer's definitions, each used once here, whether or not a
    // case needs it.
    std::fprintf(out, "%s\n", CPrelude());
    std::fprintf(out, "double UseThePrelude(double u) { return sgn(u) + ipow(u, 2); }\n\nnamespace {\n\n");
    std::vector<std::string> texts, errors;
    const int deep = 5;
    for (int i = 0; i < count + deep; ++i) {
        spare = i < count;
        Ptr t = i < count ? Random(1 + Below(6)) : Deep(i - count);
        std::string text = Blank() + Text(*t, kSum) + Blank();
        Graph g;
        int root = -1;
        std::string error;
        const bool read = Parse(text, g, root, error);
        std::fprintf(out, "double C%d(double x, double y)\n{\n    (void)x, (void)y;\n    return %s;\n}\n", i,
                     C(*t).c_str());
        std::fprintf(out, "double P%d(double x, double y)\n{\n    (void)x, (void)y;\n    return %s;\n}\n", i,
                     read ? CText(g, root).c_str() : "NAN");
        texts.push_back(text);
        errors.push_back(read ? "" : error);
    }
    std::fprintf(out, "\n}  // namespace\n\nconst GeneratedCase kGeneratedCases[] = {\n");
    for (std::size_t i = 0; i < texts.size(); ++i)
        std::fprintf(out, "    {%s, %s, C%zu, P%zu},\n", Quoted(texts[i]).c_str(), Quoted(errors[i]).c_str(), i, i);
    std::fprintf(out, "};\nconst int kGeneratedCount = %zu;\n", texts.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
