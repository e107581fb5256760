// The typed function's graph, its reader, its derivation and its printers.
#include "expression.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "bits.h"

namespace {

// The double nearest pi.
constexpr double kPi = 0x1.921fb54442d18p+1;

struct OpRow {
    const char* text;
    int arity;
    bool faults;
};

constexpr OpRow kRows[] = {
#define DESCENT_ROW_FAULTS_Yes true
#define DESCENT_ROW_FAULTS_No false
#define DESCENT_OP_ROW(name, text, arity, lanes, faults, ...) {text, arity, DESCENT_ROW_FAULTS_##faults},
    DESCENT_OPERATIONS(DESCENT_OP_ROW)
#undef DESCENT_OP_ROW
#undef DESCENT_ROW_FAULTS_No
#undef DESCENT_ROW_FAULTS_Yes
};
static_assert(sizeof kRows / sizeof kRows[0] == kOpCount);

const OpRow& Row(Op op) { return kRows[static_cast<int>(op)]; }

// The value of op on constants a (and b), as evaluating it gives, and
// whether it can be folded: finite, with no fault on the way. A whole power
// watches its chain of products, which a final 1/p could hide.
bool Fold(Op op, double a, double b, int k, double& value)
{
    if (op == Op::kPowInt) {
        const double p = WholePower(a, k < 0 ? -k : k);
        if (!std::isfinite(p) || (k < 0 && p == 0))
            return false;
        value = k < 0 ? 1.0 / p : p;
        return std::isfinite(value);
    }
    if (op == Op::kDiv && b == 0)
        return false;
    // The leaves are never folded; their values stand in for the table.
    const double c = 0, x = 0, y = 0;
    switch (op) {
#define DESCENT_OP_FOLD(name, text, arity, lanes, faults, expr, ...) \
    case Op::k##name: value = (expr); break;
        DESCENT_OPERATIONS(DESCENT_OP_FOLD)
#undef DESCENT_OP_FOLD
    }
    return std::isfinite(value);
}

}  // namespace

const char* OpText(Op op) { return Row(op).text; }
int OpArity(Op op) { return Row(op).arity; }
bool OpCanFault(Op op) { return Row(op).faults; }

std::size_t Graph::KeyHash::operator()(const Key& key) const
{
    std::uint64_t h = key.c * 0x9e3779b97f4a7c15ull;
    for (std::uint64_t v : {std::uint64_t(std::uint32_t(key.a)), std::uint64_t(std::uint32_t(key.b)),
                            std::uint64_t(std::uint32_t(key.k)), std::uint64_t(key.op)})
        h = (h ^ v) * 0x100000001b3ull + (h >> 29);
    return static_cast<std::size_t>(h);
}

int Graph::Add(const Node& n)
{
    const Key key{BitCast<std::uint64_t>(n.c), n.a, n.b, n.k, n.op};
    auto [it, fresh] = index_.try_emplace(key, Size());
    if (fresh)
        nodes_.push_back(n);
    return it->second;
}

int Graph::Const(double c)
{
    Node n;
    n.c = c;
    return Add(n);
}

int Graph::Make(Op op, int a, int b, int k)
{
    if (op == Op::kPowInt && k == 0)
        return Const(1);
    if (op == Op::kPowInt && k == 1)
        return a;
    const int arity = Row(op).arity;
    if (fold_ && arity > 0 && IsConst(a) && (arity < 2 || IsConst(b))) {
        double value = 0;
        if (Fold(op, (*this)[a].c, arity == 2 ? (*this)[b].c : 0, k, value))
            return Const(value);
    }
    Node n;
    n.op = op;
    n.a = arity > 0 ? a : -1;
    n.b = arity > 1 ? b : -1;
    n.k = op == Op::kPowInt ? k : 0;
    return Add(n);
}

int CountNodes(const Graph& g, const std::vector<int>& roots)
{
    std::vector<char> seen(static_cast<std::size_t>(g.Size()), 0);
    std::vector<int> stack;
    int count = 0;
    for (int root : roots) {
        if (root != kZero)
            stack.push_back(root);
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            if (seen[static_cast<std::size_t>(id)])
                continue;
            seen[static_cast<std::size_t>(id)] = 1;
            ++count;
            const Node& n = g[id];
            if (n.a >= 0)
                stack.push_back(n.a);
            if (n.b >= 0)
                stack.push_back(n.b);
        }
    }
    return count;
}

// The reader: a recursive descent over the grammar
//
//   sum     = product { ("+" | "-") product }
//   product = signed { ("*" | "/") signed }
//   signed  = ("+" | "-") signed | power
//   power   = primary [ "^" signed ]
//   primary = number | "x" | "y" | "pi" | function "(" sum ")" | "(" sum ")"
//
// whose every recursion (a sign, an exponent, a parenthesis or a call) is a
// level of nesting, at most kMaxDepth of them.
namespace {

struct ParseFailure {
    std::string message;
};

// A byte that is white space between tokens.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The functions of one argument in the language, by their names.
constexpr Op kFunctions[] = {Op::kSqrt, Op::kAbs,  Op::kExp,  Op::kLog,  Op::kSin, Op::kCos,
                             Op::kTan,  Op::kAtan, Op::kSinh, Op::kCosh, Op::kTanh};

// A token as typed, quoted for a message; a very long one is cut.
std::string Quoted(std::string_view token)
{
    constexpr std::size_t kLongest = 40;
    std::string quoted(1, '"');
    if (token.size() > kLongest)
        quoted.append(token.substr(0, kLongest - 3)).append("...");
    else
        quoted.append(token);
    return quoted.append(1, '"');
}

// What a signed subexpression is: its node, and whether it is a literal with
// only signs and parentheses round it (whose value is then literal), which
// makes a whole power of the base it is the exponent of.
struct Operand {
    int node;
    bool literal = false;
    double value = 0;
};

class Reader {
public:
    // text starts at column offset + 1 of the whole text; prefix opens every
    // message ("in GX, " for a part of a gradient).
    Reader(std::string_view text, int offset, std::string prefix, Graph& g)
        : text_(text), offset_(offset), prefix_(std::move(prefix)), g_(g)
    {
    }

    int Read()
    {
        Next();
        const Operand whole = Sum();
        if (kind_ != kEnd) {
            if (IsOp(')'))
                Fail(start_, "\")\" has no matching \"(\"");
            ExpectedOperator();
        }
        return whole.node;
    }

private:
    enum Kind { kEnd, kNumber, kName, kSymbol };

    bool IsOp(char c) const { return kind_ == kSymbol && text_[static_cast<std::size_t>(start_)] == c; }
    std::string_view Token() const
    {
        return text_.substr(static_cast<std::size_t>(start_), static_cast<std::size_t>(end_ - start_));
    }

    [[noreturn]] void Fail(int at, const std::string& what) const
    {
        throw ParseFailure{prefix_ + "at column " + std::to_string(offset_ + at + 1) + ": " + what};
    }
    // Where the token before the current one is named.
    std::string After() const { return previous_.empty() ? "at the start" : "after " + Quoted(previous_); }

    // Moves to the next token; a byte that is no part of the language, or a
    // malformed number, fails here.
    void Next()
    {
        if (kind_ != kEnd || start_ >= 0)
            previous_ = Token();
        const int n = static_cast<int>(text_.size());
        int i = end_;
        while (i < n && Blank(text_[static_cast<std::size_t>(i)]))
            ++i;
        start_ = i;
        if (i == n) {
            kind_ = kEnd;
            end_ = i;
            return;
        }
        const auto at = [&](int j) { return j < n ? text_[static_cast<std::size_t>(j)] : '\0'; };
        const char c = at(i);
        if (Digit(c) || (c == '.' && Digit(at(i + 1)))) {
            while (Digit(at(i)))
                ++i;
            if (at(i) == '.')
                ++i;
            while (Digit(at(i)))
                ++i;
            // An exponent needs its digits, but an e that starts a name
            // ("2exp(x)") is no exponent: the number ends before it.
            if (at(i) == 'e' || at(i) == 'E') {
                int j = i + 1;
                if (at(j) == '+' || at(j) == '-')
                    ++j;
                if (Digit(at(j))) {
                    while (Digit(at(j)))
                        ++j;
                    i = j;
                } else if (!Letter(at(j)) || j > i + 1) {
                    end_ = j;
                    Fail(start_, "the number " +
                                     Quoted(text_.substr(static_cast<std::size_t>(start_),
                                                         static_cast<std::size_t>(j - start_))) +
                                     " has no digits in its exponent");
                }
            }
            kind_ = kNumber;
            end_ = i;
            Number();
            return;
        }
        if (Letter(c)) {
            while (Letter(at(i)) || Digit(at(i)) || at(i) == '_')
                ++i;
            kind_ = kName;
            end_ = i;
            return;
        }
        if (std::strchr("+-*/^()", c) != nullptr && c != '\0') {
            kind_ = kSymbol;
            end_ = i + 1;
            return;
        }
        const unsigned byte = static_cast<unsigned char>(c);
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", byte);
        if (byte >= 0x80)
            Fail(i, std::string("unexpected byte ") + hex + ", not ASCII");
        if (byte < 0x20 || byte == 0x7f)
            Fail(i, std::string("unexpected control character ") + hex);
        if (c == '"')
            Fail(i, "unexpected character '\"'");
        Fail(i, "unexpected character \"" + std::string(1, c) + "\"");
    }

    // The value of the number token, read correctly rounded.
    void Number()
    {
        const std::string_view t = Token();
        const std::from_chars_result r = DoubleFromChars(t.data(), t.data() + t.size(), number_);
        if (r.ec == std::errc::result_out_of_range) {
            // Too small rounds to what strtod gives (0 or a subnormal); too
            // large has no double.
            const std::string copy(t);
            const double v = std::strtod(copy.c_str(), nullptr);
            if (std::isinf(v))
                Fail(start_, "the number " + Quoted(t) + " is too large for a double");
            number_ = v;
        } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
            Fail(start_, "the number " + Quoted(t) + " cannot be read");
        }
    }

    void Enter()
    {
        if (++depth_ > kMaxDepth)
            Fail(start_, "more than " + std::to_string(kMaxDepth) + " levels of nesting");
    }
    void Leave() { --depth_; }

    [[noreturn]] void ExpectedOperand() const
    {
        Fail(start_, "expected a number, x, y, a function or \"(\" " + After());
    }
    [[noreturn]] void ExpectedOperator() const
    {
        Fail(start_, std::string("expected an operator or ") + (parens_ > 0 ? "\")\"" : "the end") + " " + After());
    }

    Operand Sum()
    {
        Operand left = Product();
        while (IsOp('+') || IsOp('-')) {
            const Op op = IsOp('+') ? Op::kAdd : Op::kSub;
            Next();
            const Operand right = Product();
            left = Operand{g_.Make(op, left.node, right.node)};
        }
        return left;
    }

    Operand Product()
    {
        Operand left = Signed();
        while (IsOp('*') || IsOp('/')) {
            const Op op = IsOp('*') ? Op::kMul : Op::kDiv;
            Next();
            const Operand right = Signed();
            left = Operand{g_.Make(op, left.node, right.node)};
        }
        return left;
    }

    Operand Signed()
    {
        if (!IsOp('+') && !IsOp('-'))
            return Power();
        const bool minus = IsOp('-');
        Enter();
        Next();
        Operand o = Signed();
        Leave();
        if (minus) {
            o.node = g_.Make(Op::kNeg, o.node);
            o.value = -o.value;
        }
        return o;
    }

    Operand Power()
    {
        const Operand base = Primary();
        if (!IsOp('^'))
            return base;
        Enter();
        Next();
        const Operand exponent = Signed();
        Leave();
        const double k = exponent.value;
        if (exponent.literal && std::trunc(k) == k && std::fabs(k) <= kMaxWholePower)
            return Operand{g_.Make(Op::kPowInt, base.node, -1, static_cast<int>(k))};
        return Operand{g_.Make(Op::kPow, base.node, exponent.node)};
    }

    Operand Primary()
    {
        if (kind_ == kNumber) {
            const Operand o{g_.Const(number_), true, number_};
            Next();
            return o;
        }
        if (IsOp('(')) {
            Enter();
            ++parens_;
            Next();
            const Operand inner = Sum();
            Close();
            return inner;
        }
        if (kind_ != kName)
            ExpectedOperand();
        const std::string_view name = Token();
        if (name == "x" || name == "y" || name == "pi") {
            const int node = name == "x" ? g_.Var(Op::kX) : name == "y" ? g_.Var(Op::kY) : g_.Const(kPi);
            Next();
            return Operand{node};
        }
        for (Op f : kFunctions) {
            if (name != OpText(f))
                continue;
            Next();
            if (!IsOp('('))
                Fail(start_, "expected \"(\" after " + Quoted(name));
            Enter();
            ++parens_;
            Next();
            const int arg = Sum().node;
            Close();
            return Operand{g_.Make(f, arg)};
        }
        Fail(start_, "unknown name " + Quoted(name) +
                         ": expected x, y, pi or a function (sqrt, abs, exp, log, sin, cos, tan, atan, sinh, cosh, "
                         "tanh)");
    }

    // The ")" that closes the innermost parenthesis.
    void Close()
    {
        if (!IsOp(')'))
            ExpectedOperator();
        --parens_;
        Leave();
        Next();
    }

    std::string_view text_;
    int offset_;
    std::string prefix_;
    Graph& g_;
    Kind kind_ = kEnd;
    int start_ = -1, end_ = 0;   // the current token, [start_, end_)
    std::string_view previous_;  // the token before it, empty at the start
    double number_ = 0;          // the value of the current number token
    int depth_ = 0;              // levels of nesting open
    int parens_ = 0;             // parentheses open
};

// Reads one expression that starts at column offset + 1; subject names it in
// the messages about the whole ("the function", "GX").
bool ReadExpression(std::string_view text, int offset, const std::string& prefix, const std::string& subject, Graph& g,
                    int& root, std::string& error)
{
    if (text.size() > static_cast<std::size_t>(kMaxTextLength)) {
        error = subject + " is longer than " + std::to_string(kMaxTextLength) + " characters";
        return false;
    }
    bool blank = true;
    for (char c : text)
        blank = blank && Blank(c);
    if (blank) {
        error = subject + " is empty";
        return false;
    }
    try {
        Reader reader(text, offset, prefix, g);
        const int node = reader.Read();
        if (CountNodes(g, {node}) > kMaxNodes) {
            error = subject + " has more than " + std::to_string(kMaxNodes) + " distinct subexpressions";
            return false;
        }
        root = node;
        return true;
    } catch (const ParseFailure& failure) {
        error = failure.message;
        return false;
    }
}

}  // namespace

bool Parse(std::string_view text, Graph& g, int& root, std::string& error)
{
    return ReadExpression(text, 0, "", "the function", g, root, error);
}

bool ParseGradient(std::string_view text, Graph& g, int& gx, int& gy, std::string& error)
{
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos) {
        error = "expected \"GX; GY\", two expressions with \";\" between them";
        return false;
    }
    const std::size_t second = text.find(';', semicolon + 1);
    if (second != std::string_view::npos) {
        error = "at column " + std::to_string(second + 1) +
                ": a second \";\" (expected \"GX; GY\", two expressions with one \";\" between them)";
        return false;
    }
    int x, y;
    if (!ReadExpression(text.substr(0, semicolon), 0, "in GX, ", "GX", g, x, error) ||
        !ReadExpression(text.substr(semicolon + 1), static_cast<int>(semicolon + 1), "in GY, ", "GY", g, y, error))
        return false;
    gx = x;
    gy = y;
    return true;
}

// The derivation: the rules of the table, applied to every node that the
// function reaches, operands first, so that each node is derived once.
namespace {

// The algebra of derivatives in which the rules are written: Zero is left
// out of sums and makes products and quotients Zero; a product by the
// constant 1 is its other factor and -(-a) is a.
class Deriver {
public:
    Deriver(Graph& g, Op var) : g_(g), var_(var) {}

    int Zero() const { return kZero; }
    int Unit(Op var) { return var == var_ ? g_.Const(1) : kZero; }
    int Const(double c) { return g_.Const(c); }
    int Add(int a, int b)
    {
        if (a == kZero)
            return b;
        if (b == kZero)
            return a;
        return g_.Make(Op::kAdd, a, b);
    }
    int Sub(int a, int b)
    {
        if (b == kZero)
            return a;
        if (a == kZero)
            return Neg(b);
        return g_.Make(Op::kSub, a, b);
    }
    int Neg(int a)
    {
        if (a == kZero)
            return kZero;
        if (g_[a].op == Op::kNeg)
            return g_[a].a;
        return g_.Make(Op::kNeg, a);
    }
    int Mul(int a, int b)
    {
        if (a == kZero || b == kZero)
            return kZero;
        if (One(a))
            return b;
        if (One(b))
            return a;
        return g_.Make(Op::kMul, a, b);
    }
    int Div(int a, int b)
    {
        if (a == kZero)
            return kZero;
        return g_.Make(Op::kDiv, a, b);
    }
    int PowInt(int u, int k) { return g_.Make(Op::kPowInt, u, -1, k); }
    int Pow(int u, int w) { return g_.Make(Op::kPow, u, w); }
    int Log(int u) { return g_.Make(Op::kLog, u); }
    int Sgn(int u) { return g_.Make(Op::kSgn, u); }
    int Sin(int u) { return g_.Make(Op::kSin, u); }
    int Cos(int u) { return g_.Make(Op::kCos, u); }
    int Sinh(int u) { return g_.Make(Op::kSinh, u); }
    int Cosh(int u) { return g_.Make(Op::kCosh, u); }

    // The derivative of node n, whose operands' derivatives are du and dw.
    int Rule(int n, int du, int dw)
    {
        Deriver& d = *this;
        const Node node = g_[n];
        const int u = node.a, w = node.b, k = node.k;
        switch (node.op) {
#define DESCENT_OP_RULE(name, text, arity, lanes, faults, value, rule, ...) \
    case Op::k##name: return rule;
            DESCENT_OPERATIONS(DESCENT_OP_RULE)
#undef DESCENT_OP_RULE
        }
        (void)u, (void)w, (void)k, (void)d;
        return kZero;
    }

private:
    bool One(int a) const { return g_.IsConst(a) && g_[a].c == 1.0; }
    Graph& g_;
    Op var_;
};

}  // namespace

int Derive(Graph& g, int f, Op var)
{
    // The nodes f reaches, which are older than f and than every node the
    // derivation makes; in the order they were made, every operand comes
    // before its users.
    const int size = g.Size();
    std::vector<char> reached(static_cast<std::size_t>(size), 0);
    reached[static_cast<std::size_t>(f)] = 1;
    for (int id = f; id >= 0; --id) {
        if (!reached[static_cast<std::size_t>(id)])
            continue;
        const Node& n = g[id];
        if (n.a >= 0)
            reached[static_cast<std::size_t>(n.a)] = 1;
        if (n.b >= 0)
            reached[static_cast<std::size_t>(n.b)] = 1;
    }
    Deriver d(g, var);
    std::vector<int> derivative(static_cast<std::size_t>(size), kZero);
    for (int id = 0; id <= f; ++id) {
        if (!reached[static_cast<std::size_t>(id)])
            continue;
        const Node n = g[id];
        const int du = n.a >= 0 ? derivative[static_cast<std::size_t>(n.a)] : kZero;
        const int dw = n.b >= 0 ? derivative[static_cast<std::size_t>(n.b)] : kZero;
        if (OpArity(n.op) > 0 && du == kZero && dw == kZero)
            continue;
        derivative[static_cast<std::size_t>(id)] = d.Rule(id, du, dw);
    }
    return derivative[static_cast<std::size_t>(f)];
}

// The printers: each walks the tree with a stack of its own, so that a deep
// tree takes no deep recursion.
namespace {

// How tightly a piece of text binds, for the parentheses of the language.
enum Level { kSumLevel = 1, kProductLevel, kSignedLevel, kPowerLevel, kPrimaryLevel };

Level LevelOf(const Graph& g, int id)
{
    const Node& n = g[id];
    switch (n.op) {
    case Op::kConst: return std::signbit(n.c) ? kSignedLevel : kPrimaryLevel;
    case Op::kAdd:
    case Op::kSub: return kSumLevel;
    case Op::kMul:
    case Op::kDiv: return kProductLevel;
    case Op::kNeg: return kSignedLevel;
    case Op::kPowInt: return n.k > kMaxWholePower || n.k < -kMaxWholePower ? kProductLevel : kPowerLevel;
    case Op::kPow: return kPowerLevel;
    default: return kPrimaryLevel;
    }
}

std::string Shortest(double c)
{
    char buffer[kShortestTextRoom];
    return std::string(buffer, ShortestText(buffer, c));
}

// What is left to print: a node in a context that needs at least a level, or
// a piece of text (node < 0).
struct Piece {
    int node;
    int level;
    const char* text;
};

}  // namespace

std::string Text(const Graph& g, int root)
{
    if (root == kZero)
        return "0";
    std::string out;
    std::vector<Piece> stack{{root, kSumLevel, nullptr}};
    std::deque<std::string> owned;  // texts made on the way, alive until printed
    while (!stack.empty()) {
        const Piece p = stack.back();
        stack.pop_back();
        if (p.node < 0) {
            out += p.text;
            continue;
        }
        const Node& n = g[p.node];
        const bool paren = LevelOf(g, p.node) < p.level;
        // Pushed in reverse: the last pushed prints first.
        if (paren)
            stack.push_back({-1, 0, ")"});
        const auto push = [&](int node, int level) { stack.push_back({node, level, nullptr}); };
        const auto text = [&](const char* t) { stack.push_back({-1, 0, t}); };
        switch (n.op) {
        case Op::kConst:
            if (BitCast<std::uint64_t>(n.c) == BitCast<std::uint64_t>(kPi))
                out += paren ? "(pi" : "pi";
            else
                out.append(paren ? "(" : "").append(Shortest(n.c));
            continue;
        case Op::kX: out += paren ? "(x" : "x"; continue;
        case Op::kY: out += paren ? "(y" : "y"; continue;
        case Op::kAdd:
        case Op::kSub:
            push(n.b, kProductLevel);
            text(n.op == Op::kAdd ? " + " : " - ");
            push(n.a, kSumLevel);
            break;
        case Op::kMul:
        case Op::kDiv:
            push(n.b, kSignedLevel);
            text(n.op == Op::kMul ? "*" : "/");
            push(n.a, kProductLevel);
            break;
        case Op::kNeg:
            push(n.a, kSignedLevel);
            text("-");
            break;
        case Op::kPowInt: {
            const int m = n.k < 0 ? -n.k : n.k;
            if (m <= kMaxWholePower) {
                owned.push_back(std::string("^").append(std::to_string(n.k)));
                text(owned.back().c_str());
                push(n.a, kPrimaryLevel);
                break;
            }
            // Past the language's whole powers: u^64 times u, again and
            // again, the same chain of products.
            if (n.k < 0)
                text(")");
            for (int i = kMaxWholePower; i < m; ++i) {
                push(n.a, kPrimaryLevel);
                text("*");
            }
            owned.push_back(std::string("^").append(std::to_string(kMaxWholePower)));
            text(owned.back().c_str());
            push(n.a, kPrimaryLevel);
            if (n.k < 0)
                text("1/(");
            break;
        }
        case Op::kPow: {
            const Node& e = g[n.b];
            if (e.op == Op::kConst && std::trunc(e.c) == e.c && std::fabs(e.c) <= kMaxWholePower) {
                // A constant whole exponent that was no literal: written as a
                // product by 1, which folds to the same constant.
                text("*1)");
                push(n.b, kSignedLevel);
                text("^(");
            } else {
                push(n.b, kSignedLevel);
                text("^");
            }
            push(n.a, kPrimaryLevel);
            break;
        }
        default:
            text(")");
            push(n.a, kSumLevel);
            text("(");
            text(OpText(n.op));
            break;
        }
        if (paren)
            out += "(";
    }
    return out;
}

std::string CText(const Graph& g, int root)
{
    if (root == kZero)
        return "0.0";
    std::string out;
    std::vector<Piece> stack{{root, 0, nullptr}};
    std::deque<std::string> owned;
    while (!stack.empty()) {
        const Piece p = stack.back();
        stack.pop_back();
        if (p.node < 0) {
            out += p.text;
            continue;
        }
        const Node& n = g[p.node];
        const auto push = [&](int node) { stack.push_back({node, 0, nullptr}); };
        const auto text = [&](const char* t) { stack.push_back({-1, 0, t}); };
        switch (n.op) {
        case Op::kConst: {
            std::string c = Shortest(n.c);
            if (c.find_first_of(".e") == std::string::npos)
                c += ".0";
            out += std::signbit(n.c) ? "(" + c + ")" : c;
            break;
        }
        case Op::kX: out += "x"; break;
        case Op::kY: out += "y"; break;
        case Op::kAdd:
        case Op::kSub:
        case Op::kMul:
        case Op::kDiv: {
            static const char* const kSigns[] = {" + ", " - ", " * ", " / "};
            text(")");
            push(n.b);
            text(kSigns[static_cast<int>(n.op) - static_cast<int>(Op::kAdd)]);
            push(n.a);
            out += "(";
            break;
        }
        case Op::kNeg:
            text(")");
            push(n.a);
            out += "(-";
            break;
        case Op::kPowInt: {
            const Op base = g[n.a].op;
            if (base != Op::kX && base != Op::kY && base != Op::kConst) {
                owned.push_back(", " + std::to_string(n.k) + ")");
                text(owned.back().c_str());
                push(n.a);
                out += "ipow(";
                break;
            }
            // 1/u for k = -1; the products otherwise, and 1 over them.
            const int m = n.k < 0 ? -n.k : n.k;
            text(n.k < 0 && m > 1 ? "))" : ")");
            for (int i = 1; i < m; ++i) {
                push(n.a);
                text(" * ");
            }
            push(n.a);
            out += n.k < 0 ? (m > 1 ? "(1.0 / (" : "(1.0 / ") : "(";
            break;
        }
        case Op::kPow:
            text(")");
            push(n.b);
            text(", ");
            push(n.a);
            out += "pow(";
            break;
        default:
            text(")");
            push(n.a);
            out += n.op == Op::kAbs ? "fabs(" : std::string(OpText(n.op)) + "(";
            break;
        }
    }
    return out;
}

const char* CPrelude()
{
    return "static inline double sgn(double u) { return u > 0 ? 1.0 : u < 0 ? -1.0 : u == 0 ? 0.0 : u; }\n"
           "static inline double ipow(double u, int k)\n"
           "{\n"
           "    int m = k < 0 ? -k : k;\n"
           "    double p = u;\n"
           "    for (int i = 1; i < m; ++i)\n"
           "        p = p * u;\n"
           "    return k < 0 ? 1.0 / p : p;\n"
           "}\n";
}
