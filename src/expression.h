// The typed function: its operations, its graph, its reading from text, its
// derivative and its printing. Reading, deriving and compiling (tape.h) are
// separate steps with the graph between them.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The limits of a typed expression, checked as it is read, so that no text
// can make the reading, the derivation or the compilation use unbounded time,
// stack or memory.
inline constexpr int kMaxTextLength = 4096;  // bytes of one expression's text
inline constexpr int kMaxNodes = 2000;       // distinct subexpressions of one expression (after sharing)
inline constexpr int kMaxDepth = 200;        // levels of nesting: parentheses, calls, signs and exponents
inline constexpr int kMaxWholePower = 64;    // u^k is a chain of products up to |k| = 64, pow beyond

// The table of operations, one row each, used by every step: the reader
// knows the spellings, the graph folds constants with the values, the
// derivation applies the rules, and the tape evaluates the values on doubles
// and on lanes.
//
//   name    the operation in the method (Op::kName)
//   text    its spelling in the language (functions: the name before "(")
//   arity   its operands, a and b; for PowInt, the whole exponent k
//   lanes   Vector: the value expression is also the operation on a block of
//           lanes; Lanewise: the block takes the same scalar call lane by
//           lane, so that the bits are the scalar call's
//   faults  Yes where a finite operand can give a result that is not finite
//   value   the operation on doubles, rounded once, as C computes it
//   rule    its derivative, built by the Deriver d from the operands u and w,
//           their derivatives du and dw, and n, the node itself; see below
//   bounds  how its computed value relates to its exact value on the same
//           operands, for the interval extension with directed rounding
//           named for the operation in operation_bounds.cpp, which encloses
//           its exact values, slopes and errors over intervals of its
//           operands for the proofs that a scan cannot rise: Exact, it is
//           the exact value; Nearest, the exact value rounded once to nearest
//           (a whole power: each of its products); Library(n), the C
//           library's function, within n units in the last place of the
//           exact value; Leaf for the leaves
//
// The derivative rules, for a derivative by x or y. A derivative is the
// structural Zero where the subtree does not depend on the variable, and an
// expression otherwise; a node whose operands' derivatives are all Zero has
// the derivative Zero, and no rule is applied.
//
//   d(c) = Zero      d(x)/dx = 1, d(y)/dx = Zero (and the same way for y)
//   d(u + w) = du + dw
//   d(u - w) = du - dw               du Zero: -(dw)
//   d(-u)    = -(du)                 d(+u) = du (+u is u itself)
//   d(u * w) = du*w + u*dw
//   d(u / w) = du/w - (u*dw)/(w*w)   dw Zero: du/w; du Zero: -((u*dw)/(w*w))
//   d(u^k)   = (k*u^(k-1))*du        u^(k-1) again the whole power; u^0 = 1
//   d(u^w)   = u^w*(dw*log(u) + (w*du)/u)   (pow)
//                                    dw Zero: (w*u^(w-1))*du, w-1 folded
//                                    du Zero: (u^w*log(u))*dw
//   d(sqrt(u)) = du/(2*sqrt(u))      d(abs(u)) = sgn(u)*du
//   d(exp(u))  = exp(u)*du           d(log(u)) = du/u
//   d(sin(u))  = cos(u)*du           d(cos(u)) = -(sin(u))*du
//   d(tan(u))  = (1 + tan(u)*tan(u))*du
//   d(atan(u)) = du/(1 + u*u)
//   d(sinh(u)) = cosh(u)*du          d(cosh(u)) = sinh(u)*du
//   d(tanh(u)) = (1 - tanh(u)*tanh(u))*du
//   d(sgn(u))  = Zero (sgn is constant wherever it has a derivative)
//
// A Zero term is left out of a sum or difference and makes a product or a
// quotient Zero. sgn(u) is 1, -1 and 0 for u > 0, u < 0 and u = 0 (either
// zero), and NaN for NaN: an operation of derivatives only, not of the
// language. The only simplifications are those that cannot change a bit: a
// product by the constant 1 drops the 1, -(-a) is a, and a constant subtree
// folds where evaluating it gives a finite value without a fault. Never
// 0 + a -> a (the sign of a zero), a*0 -> 0 (inf*0 is NaN), nor a swap of
// operands.
// clang-format off
#define DESCENT_OPERATIONS(OP)                                                                                       \
    /* name    text    arity lanes     faults value             rule                                       bounds */ \
    OP(Const,  "",     0,    Vector,   No,    c,                d.Zero(),                                  Leaf)     \
    OP(X,      "x",    0,    Vector,   No,    x,                d.Unit(Op::kX),                            Leaf)     \
    OP(Y,      "y",    0,    Vector,   No,    y,                d.Unit(Op::kY),                            Leaf)     \
    OP(Add,    "+",    2,    Vector,   Yes,   a + b,            d.Add(du, dw),                             Nearest)  \
    OP(Sub,    "-",    2,    Vector,   Yes,   a - b,            d.Sub(du, dw),                             Nearest)  \
    OP(Mul,    "*",    2,    Vector,   Yes,   a * b,            d.Add(d.Mul(du, w), d.Mul(u, dw)),         Nearest)  \
    OP(Div,    "/",    2,    Vector,   Yes,   a / b,            d.Sub(d.Div(du, w),                                  \
                                                                     d.Div(d.Mul(u, dw), d.Mul(w, w))),    Nearest)  \
    OP(Neg,    "-",    1,    Vector,   No,    -a,               d.Neg(du),                                 Exact)    \
    OP(PowInt, "^",    1,    Vector,   Yes,   WholePower(a, k), d.Mul(d.Mul(d.Const(k), d.PowInt(u, k - 1)),         \
                                                                     du),                                  Nearest)  \
    OP(Pow,    "^",    2,    Lanewise, Yes,   std::pow(a, b),                                                        \
      dw == kZero ? d.Mul(d.Mul(w, d.Pow(u, d.Sub(w, d.Const(1)))), du)                                              \
      : du == kZero ? d.Mul(d.Mul(n, d.Log(u)), dw)                                                                  \
      : d.Mul(n, d.Add(d.Mul(dw, d.Log(u)), d.Div(d.Mul(w, du), u))),                                      Library(2)) \
    OP(Sqrt,   "sqrt", 1,    Lanewise, Yes,   std::sqrt(a),     d.Div(du, d.Mul(d.Const(2), n)),           Nearest)  \
    OP(Abs,    "abs",  1,    Lanewise, No,    std::fabs(a),     d.Mul(d.Sgn(u), du),                       Exact)    \
    OP(Exp,    "exp",  1,    Lanewise, Yes,   std::exp(a),      d.Mul(n, du),                              Library(2)) \
    OP(Log,    "log",  1,    Lanewise, Yes,   std::log(a),      d.Div(du, u),                              Library(2)) \
    OP(Sin,    "sin",  1,    Lanewise, No,    std::sin(a),      d.Mul(d.Cos(u), du),                       Library(2)) \
    OP(Cos,    "cos",  1,    Lanewise, No,    std::cos(a),      d.Mul(d.Neg(d.Sin(u)), du),                Library(2)) \
    OP(Tan,    "tan",  1,    Lanewise, No,    std::tan(a),      d.Mul(d.Add(d.Const(1), d.Mul(n, n)), du), Library(2)) \
    OP(Atan,   "atan", 1,    Lanewise, No,    std::atan(a),     d.Div(du, d.Add(d.Const(1), d.Mul(u, u))), Library(2)) \
    OP(Sinh,   "sinh", 1,    Lanewise, Yes,   std::sinh(a),     d.Mul(d.Cosh(u), du),                      Library(4)) \
    OP(Cosh,   "cosh", 1,    Lanewise, Yes,   std::cosh(a),     d.Mul(d.Sinh(u), du),                      Library(4)) \
    OP(Tanh,   "tanh", 1,    Lanewise, No,    std::tanh(a),     d.Mul(d.Sub(d.Const(1), d.Mul(n, n)), du), Library(4)) \
    OP(Sgn,    "sgn",  1,    Lanewise, No,    Sign(a),          d.Zero(),                                  Exact)
// clang-format on

enum class Op : std::uint8_t {
#define DESCENT_OP_ENUM(name, ...) k##name,
    DESCENT_OPERATIONS(DESCENT_OP_ENUM)
#undef DESCENT_OP_ENUM
};

inline constexpr int kOpCount = 0
#define DESCENT_OP_COUNT(...) +1
    DESCENT_OPERATIONS(DESCENT_OP_COUNT)
#undef DESCENT_OP_COUNT
    ;

// The spelling and the arity of an operation, and whether finite operands
// can give it a result that is not finite (its faults column), from the
// table.
const char* OpText(Op op);
int OpArity(Op op);
bool OpCanFault(Op op);

// u^k as the language defines it for a whole k with 2 <= |k|: the products
// ((u*u)*u)..., k - 1 of them, left to right, and for k < 0 one over that.
// (k = 0 and k = 1 never reach it: they are 1 and u.) For doubles and lanes.
template <class T>
inline T WholePower(T u, int k)
{
    const int m = k < 0 ? -k : k;
    T p = u;
    for (int i = 1; i < m; ++i)
        p = p * u;
    if (k < 0)
        return 1.0 / p;
    return p;
}

// 1, -1 or 0 for u > 0, u < 0 or u = 0 (either zero); NaN for NaN.
inline double Sign(double u) { return u > 0 ? 1.0 : u < 0 ? -1.0 : u == 0 ? 0.0 : u; }

// The derivative that does not depend on the variable.
inline constexpr int kZero = -1;

// One operation of the graph: its operands are nodes made before it.
struct Node {
    Op op = Op::kConst;
    int a = -1, b = -1;  // operands, where the arity has them
    int k = 0;           // the whole exponent of PowInt
    double c = 0;        // the value of a constant
};

// The expressions of one typed function: nodes numbered in the order they
// were made, every operand before the node that uses it, and each distinct
// node once (a node asked for again is the one already there), so that common
// subtrees are shared and a derivative stays linear in the size of the tree.
class Graph {
public:
    // The node of op on a (and b), or of the whole power a^k; a constant
    // subtree folds to its value where that is finite and evaluating it
    // raises no fault. A whole power with k = 0 is the constant 1, with k = 1
    // its base itself.
    int Make(Op op, int a = -1, int b = -1, int k = 0);
    int Const(double c);
    int Var(Op var) { return Make(var); }
    // Whether constant subtrees fold (the default). Without folding, every
    // operation stands as written, which lets a test evaluate a derivative's
    // formula exactly, without the roundings of its folded constants.
    void SetFolding(bool fold) { fold_ = fold; }

    const Node& operator[](int id) const { return nodes_[static_cast<std::size_t>(id)]; }
    int Size() const { return static_cast<int>(nodes_.size()); }
    bool IsConst(int id) const { return id >= 0 && nodes_[static_cast<std::size_t>(id)].op == Op::kConst; }

private:
    struct Key {
        std::uint64_t c;
        int a, b, k;
        Op op;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    int Add(const Node& n);
    std::vector<Node> nodes_;
    std::unordered_map<Key, int, KeyHash> index_;
    bool fold_ = true;
};

// The nodes reachable from the roots (kZero ones skipped), each once.
int CountNodes(const Graph& g, const std::vector<int>& roots);

// Reads text as a function of x and y into g: true with root set, or false
// with a one-line message such as `at column 7: expected a number, x, y, a
// function or "(" after "*"` (columns count bytes from 1).
bool Parse(std::string_view text, Graph& g, int& root, std::string& error);

// Reads the gradient "GX; GY", two expressions with one ";" between them,
// into g. The columns of its messages count in the whole text, and each
// message says which part is wrong ("in GY, at column 12: ...").
bool ParseGradient(std::string_view text, Graph& g, int& gx, int& gy, std::string& error);

// The derivative of node f by var (Op::kX or Op::kY), by the rules of the
// table: a node of g, or kZero.
int Derive(Graph& g, int f, Op var);

// The expression as text in the language, which reads back as the same node
// of the same graph (but for sgn, which only derivatives hold, and for the
// power u^-65 of the derivative of u^-64, written 1/(u^64*u), the same
// products). Sums and differences have blanks round their sign.
std::string Text(const Graph& g, int node);

// The expression as C, fully parenthesised, every operation in the order the
// language evaluates it, for a program that starts with CPrelude(). kZero is
// "0.0".
std::string CText(const Graph& g, int node);

// The C definitions that CText uses: sgn and ipow (a whole power of a base
// that is no single variable or constant).
const char* CPrelude();
