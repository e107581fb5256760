#!/usr/bin/env bash
# Weakens the proofs of the scan (Jn's, and those over a typed function's
# tape with the interval rules they rest on) and the guards around them, one
# small change at a time, in a copy of the tree, and shows that the tests
# notice each one: every change is built and the tests it concerns are run;
# a change that no test fails on is reported. The working tree is never
# touched.
#
# Each mutation names a file, an anchor (a piece of text the change must come
# after, such as the head of a function), the expression it replaces and its
# replacement. The first occurrence of the expression after the anchor is the
# one changed, so the list still applies after edits elsewhere in the file; an
# expression that is no longer there is reported as such, not as caught.
#
# Usage: bash scripts/mutations.sh [PATTERN]
#   PATTERN: an extended regular expression; only mutations whose name matches run.
# Exits 1 when a mutation that should be caught survives, no longer applies or
# does not build. Takes about an hour and a half on 8 cores.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh g++ cmake make libgtest-dev libexpat1-dev libmpfr-dev librsvg2-bin parallel
pattern=${1:-.}
jobs=$(nproc 2>/dev/null || echo 2)

names=() files=() anchors=() froms=() tos=() groups=() equivalent=()
# mutation NAME FILE ANCHOR FROM TO GROUP [WHY]
# GROUP: lib (the library's tests), plot (descent-plot's tests), explorer
# (the explorer's WebAssembly module against the native build) or output
# (the tests of the output writer, through descent-plot). WHY, when
# given, says why no test can catch the change (an equivalent mutation), or,
# starting with "known:", why a survivor is left.
mutation() {
    names+=("$1") files+=("$2") anchors+=("$3") froms+=("$4") tos+=("$5") groups+=("$6") equivalent+=("${7:-}")
}

R=src/directed_rounding.h
mutation "MulDown returns the rounded product" $R 'double MulDown(' 'return Down(p);' 'return p;' lib
mutation "MulUp returns the rounded product" $R 'double MulUp(' 'return Up(p);' 'return p;' lib
mutation "MulDown: an underflow of opposite signs gives 0" $R 'double MulDown(' ': -kEta;' ': 0;' lib
mutation "MulUp: an underflow of equal signs gives 0" $R 'double MulUp(' '? 0 : kEta;' '? 0 : 0;' lib
mutation "SumDown without its Down" $R 'double SumDown(' ': Down(s);' ': s;' lib
mutation "SumUp without its Up" $R 'double SumUp(' ': Up(s);' ': s;' lib
mutation "AddUp without its Up" $R 'double AddUp(' 'return Up(a + b);' 'return a + b;' lib
mutation "TimesUp without its Up" $R 'double TimesUp(' 'return Up(a * b);' 'return a * b;' lib
mutation "Up of zero is zero" $R 'double Up(' 'return kEta;' 'return 0;' lib
mutation "Ulp is half the spacing" $R 'double Ulp(' '(e - 52) << 52' '(e - 53) << 52' lib
mutation "interval product of positive intervals unrounded" $R 'Interval Product(' \
    'return {MulDown(x.lo, y.lo), MulUp(x.hi, y.hi)};' 'return {x.lo * y.lo, x.hi * y.hi};' lib
mutation "interval product of negative intervals unrounded" $R 'Interval Product(' \
    'return {MulDown(x.hi, y.hi), MulUp(x.lo, y.lo)};' 'return {x.hi * y.hi, x.lo * y.lo};' lib
mutation "interval product of a positive and a negative interval unrounded" $R 'Interval Product(' \
    'return {MulDown(x.hi, y.lo), MulUp(x.lo, y.hi)};' 'return {x.hi * y.lo, x.lo * y.hi};' lib
mutation "interval product of a negative and a positive interval unrounded" $R 'Interval Product(' \
    'return {MulDown(x.lo, y.hi), MulUp(x.hi, y.lo)};' 'return {x.lo * y.hi, x.hi * y.lo};' lib
mutation "interval product across zero unrounded" $R 'Interval Product(' \
    'std::min({MulDown(x.lo, y.lo), MulDown(x.lo, y.hi), MulDown(x.hi, y.lo), MulDown(x.hi, y.hi)})' \
    'std::min({x.lo * y.lo, x.lo * y.hi, x.hi * y.lo, x.hi * y.hi})' lib
mutation "interval difference unrounded" $R 'Interval Difference(' \
    'return {SumDown(x.lo, -y.hi), SumUp(x.hi, -y.lo)};' 'return {x.lo - y.hi, x.hi - y.lo};' lib
mutation "interval square unrounded" $R 'Interval Square(' \
    'return {MulDown(x.lo, x.lo), MulUp(x.hi, x.hi)};' 'return {x.lo * x.lo, x.hi * x.hi};' lib
mutation "scaled interval unrounded" $R 'Interval Scaled(' \
    'Interval{MulDown(a, x.lo), MulUp(a, x.hi)}' 'Interval{a * x.lo, a * x.hi}' lib
mutation "GridUp one unit past the nearest multiple" $R 'double GridUp(' \
    'return std::ceil(x * Inverse(unit)) * unit;' 'return (std::ceil(x * Inverse(unit)) + 1) * unit;' lib
mutation "GridDown one unit past the nearest multiple, subnormal unit" $R 'double GridDown(' \
    'return std::floor(x / unit) * unit;' 'return (std::floor(x / unit) - 1) * unit;' lib

C=src/scan_certificate.cpp
mutation "error of g*p times 0" $C 'coordinate_error' 'double eq = Up(' 'double eq = 0 * Up(' lib
mutation "e0: the error of u0 - g0*p dropped" $C 'coordinate_error' \
    'return AddUp(eq, TimesUp(kU, AddUp(m, eq)));' 'return eq;' lib
mutation "eP without e0" $C 'double eP = ' 'square_error(e0, m0)' 'square_error(0, m0)' lib
mutation "eT1 without e1" $C 'double eT1 = ' \
    'AddUp(AddUp(e1, eP), TimesUp(kU, AddUp(mt1, AddUp(e1, eP))))' \
    'AddUp(AddUp(0, eP), TimesUp(kU, AddUp(mt1, AddUp(0, eP))))' lib
mutation "eT1 without eP" $C 'double eT1 = ' \
    'AddUp(AddUp(e1, eP), TimesUp(kU, AddUp(mt1, AddUp(e1, eP))))' \
    'AddUp(AddUp(e1, 0), TimesUp(kU, AddUp(mt1, AddUp(e1, 0))))' lib
mutation "eT1 without its kU term" $C 'double eT1 = ' \
    'AddUp(AddUp(e1, eP), TimesUp(kU, AddUp(mt1, AddUp(e1, eP))))' 'AddUp(e1, eP)' lib
mutation "eT2 without eP" $C 'double eT2 = ' 'AddUp(eP, TimesUp(kU, AddUp(mt2, eP)))' \
    'AddUp(0, TimesUp(kU, AddUp(mt2, 0)))' lib
mutation "eT2 without its kU term" $C 'double eT2 = ' 'AddUp(eP, TimesUp(kU, AddUp(mt2, eP)))' 'eP' lib
mutation "eA dropped" $C 'bool FallBeyondRounding(' 'return MulDown(D, r) >= AddUp(eA, eB);' \
    'return MulDown(D, r) >= eB;' lib
mutation "eB dropped" $C 'bool FallBeyondRounding(' 'return MulDown(D, r) >= AddUp(eA, eB);' \
    'return MulDown(D, r) >= eA;' lib
mutation "error of A + B halved" $C 'bool FallBeyondRounding(' 'return MulDown(D, r) >= AddUp(eA, eB);' \
    'return MulDown(2 * D, r) >= AddUp(eA, eB);' lib
mutation "square error without its rounding" $C 'auto square_error' \
    'return Up(AddUp(TimesUp(e_arg, AddUp(2 * m_arg, e_arg)), TimesUp(kU, TimesUp(widened, widened))));' \
    'return Up(TimesUp(e_arg, AddUp(2 * m_arg, e_arg)));' lib
mutation "square error without the error of its argument" $C 'auto square_error' \
    'return Up(AddUp(TimesUp(e_arg, AddUp(2 * m_arg, e_arg)), TimesUp(kU, TimesUp(widened, widened))));' \
    'return Up(TimesUp(kU, TimesUp(widened, widened)));' lib
mutation "fall bounded by its upper end" $C 'bool FallBeyondRounding(' \
    'double r = Difference(Product(t1, v), Product(w, t2)).lo;' \
    'double r = Difference(Product(t1, v), Product(w, t2)).hi;' lib
mutation "StepChange without its gap" $C 'Interval StepChange(' 'double gap = Ulp(LargestAbs(range));' \
    'double gap = 0;' lib
mutation "StepChange with half its gap" $C 'Interval StepChange(' 'double gap = Ulp(LargestAbs(range));' \
    'double gap = Ulp(LargestAbs(range)) / 2;' lib
mutation "StepChange without its Down" $C 'Interval StepChange(' 'Down(exact.lo - gap)' 'exact.lo - gap' lib \
    "known: the grid step after it gives the same bound within 2^52 units, where rounding to nearest cannot pass a multiple of the unit (each is a double); beyond, a tie may cost one unit"
mutation "StepChange without its Up" $C 'Interval StepChange(' 'Up(exact.hi + gap)' 'exact.hi + gap' lib \
    "known: the grid step after it gives the same bound within 2^52 units, where rounding to nearest cannot pass a multiple of the unit (each is a double); beyond, a tie may cost one unit"
mutation "StepChange: equal ends mean constant, monotone or not" $C 'Interval StepChange(' \
    'if ((never_falls || never_rises) && at_lo == at_hi)' 'if (at_lo == at_hi)' lib
mutation "StepChange: grid of the largest magnitude" $C 'Interval StepChange(' \
    'Ulp(std::min(std::fabs(range.lo), std::fabs(range.hi)))' \
    'Ulp(std::max(std::fabs(range.lo), std::fabs(range.hi)))' lib
mutation "StepChange: grid of a range through zero" $C 'Interval StepChange(' \
    'bool holds_zero = range.lo <= 0 && range.hi >= 0;' 'bool holds_zero = false;' lib \
    "known: it narrows the change of X or T by less than one unit, which the gap of the next node swamps; no stretch found where it certifies a rise"
mutation "StepChange: the kEta grid of a range through zero gives 0" $C 'Interval StepChange(' 'holds_zero ? kEta :' \
    'holds_zero ? 0 :' lib \
    "known: a unit of 0 leaves the bounds off the grid, wider, so the proof only holds less often"
mutation "change of P without its factor 2" $C 'SquareChanges ChangesOf(' \
    'Product(X0, {2 * r.X0.lo, 2 * r.X0.hi})' 'Product(X0, {r.X0.lo, r.X0.hi})' lib
mutation "change of A without its factor 2" $C 'SquareChanges ChangesOf(' \
    'Product(T1, {2 * r.T1.lo, 2 * r.T1.hi})' 'Product(T1, {r.T1.lo, r.T1.hi})' lib
mutation "MonotoneFall without the test of its ends" $C 'bool MonotoneFall(' 'if (!(lo.J >= hi.J))' \
    'if (false)' lib "NoRise tests the same ends before it calls MonotoneFall"
mutation "MonotoneFall: A and B monotone, whichever way" $C 'bool MonotoneFall(' \
    'bool together = (d.A.lo >= 0 && d.B.lo >= 0) || (d.A.hi <= 0 && d.B.hi <= 0);' \
    'bool together = Monotone(d.A) && Monotone(d.B);' lib
mutation "MonotoneFall: B below the rounding of A, A not monotone" $C 'bool MonotoneFall(' \
    'return Monotone(d.A) && 2 * r.B.hi < Ulp(r.A.lo);' 'return 2 * r.B.hi < Ulp(r.A.lo);' lib
mutation "MonotoneFall: A below the rounding of B, B not monotone" $C 'bool MonotoneFall(' \
    'if (Monotone(d.B) && 2 * r.A.hi < Ulp(r.B.lo))' 'if (2 * r.A.hi < Ulp(r.B.lo))' lib
mutation "MonotoneFall: A below the whole spacing of B" $C 'bool MonotoneFall(' \
    '2 * r.A.hi < Ulp(r.B.lo)' 'r.A.hi < Ulp(r.B.lo)' lib
mutation "MonotoneFall: B below the whole spacing of A" $C 'bool MonotoneFall(' \
    '2 * r.B.hi < Ulp(r.A.lo)' 'r.B.hi < Ulp(r.A.lo)' lib
mutation "NoRise without the test of its ends" $C 'bool NoRise(' '!std::isgreaterequal(lo.J, hi.J) || ' '' lib \
    "MonotoneFall tests the same ends, the other two proofs never certify a stretch that rises, and ends that are not numbers fail Moderate"
mutation "NoRise compares its ends loudly" $C 'bool NoRise(' '!std::isgreaterequal(lo.J, hi.J)' \
    '!(lo.J >= hi.J)' lib
mutation "NoRise: the changes of A and B added unrounded" $C 'bool NoRise(' 'SumUp(d.A.hi, d.B.hi) <= 0' \
    'd.A.hi + d.B.hi <= 0' lib \
    "a sum rounded to nearest has the sign of the exact sum, since a sum that underflows is exact"
mutation "NoRise without the finite range of J" $C 'bool NoRise(' 'if (!std::isfinite(r.J.hi))' 'if (false)' lib \
    "with coordinates within 2^240 (Moderate) every range stays below 2^963, so the range of J is always finite"
mutation "certificates on rays up to 2^500" $C 'constexpr double kModerate' '0x1p240' '0x1p500' lib

# The directed roundings the typed functions' proofs add.
mutation "DivDown returns the rounded quotient" $R 'double DivDown(' 'return Down(q);' 'return q;' lib
mutation "DivUp returns the rounded quotient" $R 'double DivUp(' 'return Up(q);' 'return q;' lib
mutation "DivDown: an underflow of opposite signs gives 0" $R 'double DivDown(' ': -kEta;' ': 0;' lib
mutation "DivUp: an underflow of equal signs gives 0" $R 'double DivUp(' '? 0 : kEta;' '? 0 : 0;' lib
mutation "SqrtDown without its Down" $R 'double SqrtDown(' 'Down(std::sqrt(x))' 'std::sqrt(x)' lib
mutation "SqrtUp without its Up" $R 'double SqrtUp(' 'return Up(std::sqrt(x));' 'return std::sqrt(x);' lib
mutation "interval quotient by a positive interval, the wrong corners" $R 'Interval Quotient(' \
    'return {DivDown(x.lo, y.hi), DivUp(x.hi, y.lo)};' 'return {DivDown(x.lo, y.lo), DivUp(x.hi, y.hi)};' lib
mutation "interval quotient by a negative interval, the wrong corners" $R 'Interval Quotient(' \
    'return {DivDown(x.hi, y.hi), DivUp(x.lo, y.lo)};' 'return {DivDown(x.hi, y.lo), DivUp(x.lo, y.hi)};' lib
mutation "interval sum unrounded" $R 'inline Interval Sum(' 'return {SumDown(x.lo, y.lo), SumUp(x.hi, y.hi)};' \
    'return {x.lo + y.lo, x.hi + y.hi};' lib
mutation "the smallest magnitude of an interval through 0 is not 0" $R 'double SmallestAbs(' \
    'if (x.lo <= 0 && x.hi >= 0)' 'if (false)' lib \
    "every caller takes another way where the interval holds 0 before it asks for its smallest magnitude"

# The interval rules of the operations.
B=src/operation_bounds.h
mutation "a library value enclosed without its error" $B 'Interval AroundLibraryValue(' \
    'return {SumDown(c, -error), SumUp(c, error)};' 'return {c, c};' lib
mutation "a library value enclosed within a quarter of its error" $B 'Interval AroundLibraryValue(' \
    'ulps * 0x1p-51' 'ulps * 0x1p-53' lib
mutation "a library function's error bound of half its ulps" $B 'inline double ErrorOf(' 'Kind::kUlps * 0x1p-52' \
    'Kind::kUlps * 0x1p-53' lib
mutation "a rounding to nearest errs by a quarter unit" $B 'inline double ErrorOf(' 'TimesUp(0x1p-53, m), kEta)' \
    'TimesUp(0x1p-54, m), kEta)' lib
mutation "a whole power errs as one rounding" $B 'inline double ErrorOf(' '1.01 * (k - 1) * 0x1p-53' '0x1p-53' lib
mutation "the library's bounds at 1 ulp" $B 'struct LibraryKind' 'static constexpr int kUlps = n;' \
    'static constexpr int kUlps = 1;' lib
mutation "a library function's computed values not widened" $B 'inline Interval ComputedOf(' \
    'return {SumDown(r.lo, -e), SumUp(r.hi, e)};' 'return r;' lib \
    "known: the enclosures of the exact ends already widen the library's values by twice the bound; no box found where one bound more matters"
mutation "the exact power's lower bound rounded up" $B 'inline double PowerDown(' 'p = MulDown(p, x);' \
    'p = MulUp(p, x);' lib
mutation "an even power through zero not from 0" $B 'inline Interval WholePowerRange(' \
    'return {0, PowerUp(std::max(-a.lo, a.hi), k)};' 'return {PowerDown(a.hi, k), PowerUp(std::max(-a.lo, a.hi), k)};' lib
mutation "an odd power of a negative interval, the ends swapped" $B 'inline Interval WholePowerRange(' \
    'return {-PowerUp(-a.lo, k), -PowerDown(-a.hi, k)};' 'return {-PowerDown(-a.hi, k), -PowerUp(-a.lo, k)};' lib
mutation "the multiples of pi looked for from one too high" $B 'inline void MultiplesOfPi(' \
    'std::floor(a.lo / kPiLow - phase) - 1' 'std::floor(a.lo / kPiLow - phase) + 1' lib
mutation "sin and cos without the extremes they cross" $B 'inline Interval PeriodicRange(' \
    'r = Hull(r, Point(extreme));' '(void)extreme;' lib
mutation "sin and cos up to 2^60" $B 'inline constexpr double kPeriodicLimit' '0x1p26' '0x1p60' lib
mutation "the computed sum's upper end from the lower" $B 'struct Add {' '{a.lo + b.lo, a.hi + b.hi}' \
    '{a.lo + b.lo, a.hi + b.lo}' lib
mutation "the computed difference's lower end from the wrong corner" $B 'struct Sub {' '{a.lo - b.hi, a.hi - b.lo}' \
    '{a.lo - b.lo, a.hi - b.lo}' lib
mutation "the computed product from two corners" $B 'struct Mul {' \
    'return {std::min({c[0], c[1], c[2], c[3]}), std::max({c[0], c[1], c[2], c[3]})};' \
    'return {std::min(c[0], c[3]), std::max(c[0], c[3])};' lib
mutation "a quotient by an interval through 0" $B 'struct Div {' 'if (HoldsZero(b))' 'if (false)' lib \
    "the quotient of corners then comes out with its ends out of order or not finite, which refuses, but for a dividend of [0, 0], whose slope by the divisor still refuses"
mutation "the slope of a quotient by its divisor without its sign" $B 'struct Div {' \
    'return Negated(Quotient(a, Square(b)));' 'return Quotient(a, Square(b));' lib
mutation "a computed even power through zero not from 0" $B 'struct PowInt {' \
    'return {0, std::max(at_lo, at_hi)};' 'return {std::min(at_lo, at_hi), std::max(at_lo, at_hi)};' lib
mutation "the slope of a whole power without its exponent" $B 'struct PowInt {' \
    'return Scaled(k, WholePowerRange(a, k - 1));' 'return WholePowerRange(a, k - 1);' lib
mutation "sgn's slope across 0 taken as 0" $B 'struct Sgn {' 'if (HoldsZero(a))' 'if (false)' lib
mutation "abs's slope always 1" $B 'struct Abs {' 'return Sgn::Range(a, b, k);' 'return {1, 1};' lib
mutation "exp's range read backwards" $B 'struct Exp {' 'Increasing(LibraryExp' 'Decreasing(LibraryExp' lib
mutation "cos's slope without its sign" $B 'struct Cos {' \
    'return Negated(PeriodicRange(LibrarySin, a, 0.5, UlpsOf(Op::kSin)));' \
    'return PeriodicRange(LibrarySin, a, 0.5, UlpsOf(Op::kSin));' lib
mutation "tan across a pole" $B 'struct Tan {' 'if (pole)' 'if (false)' lib
mutation "atan's slope without the 1" $B 'struct Atan {' 'Quotient({1, 1}, Sum({1, 1}, Square(a)))' \
    'Quotient({1, 1}, Square(a))' lib
mutation "cosh through 0 from the lower end's value" $B 'inline Interval CoshRange(' 'return {1,' \
    'return {AroundLibraryValue(LibraryCosh(a.lo), ulps).lo,' lib
mutation "tanh's slope not clamped to 1" $B 'struct Tanh {' 'Clamped({SumDown(1, -t2.hi), SumUp(1, -t2.lo)}, 0, 1)' \
    'Clamped({SumDown(1, -t2.hi), SumUp(1, -t2.lo)}, 0, 0.5)' lib
mutation "pow's range from one exponent" $B 'struct Pow {' 'for (double y : {b.lo, b.hi})' 'for (double y : {b.lo})' lib
mutation "pow's slope by its base at the exponent itself" $B 'struct Pow {' \
    'Range(a, {SumDown(b.lo, -1), SumUp(b.hi, -1)}, k)' 'Range(a, b, k)' lib

# The proofs over the tape.
T=src/tape_certificate.cpp
mutation "a step's change without the change of its rounding" $T 'Interval StepChange(' \
    'Interval c{SumDown(exact.lo, -gap), SumUp(exact.hi, gap)};' 'Interval c{exact.lo, exact.hi};' lib
mutation "a rounding's change of half a unit" $T 'bool StepMoves(' ': Ulp(LargestAbs(range));' \
    ': Ulp(LargestAbs(range)) / 2;' lib
mutation "a library function's change without its error" $T 'bool StepMoves(' \
    'gap = 2 * bounds::ErrorOf<Kind>(LargestAbs(range), k);' 'gap = 0;' lib
mutation "a library function keeps the sign of its exact change" $T 'bool StepMoves(' \
    'constexpr bool keeps = Kind::kRounding != Rounding::kLibrary;' 'constexpr bool keeps = true;' lib \
    "known: it holds where the library's function is monotone, as glibc's are wherever we looked (no pair out of order in 10^8 consecutive doubles each)"
mutation "a step never falls where its exact change may" $T 'bool StepMoves(' \
    'const bool never_falls = keeps && exact.lo >= 0;' 'const bool never_falls = keeps && exact.hi >= 0;' lib
mutation "a step's change on the grid of its largest magnitude" $T 'Interval StepChange(' \
    'Ulp(SmallestAbs(range))' 'Ulp(LargestAbs(range))' lib
mutation "a step's change larger than its range is wide" $T 'Interval StepChange(' 'c.hi = std::min(c.hi, width);' \
    'c.hi = std::min(c.hi, 2 * width);' lib \
    "a bound twice the width only widens the change: the proof holds less often, never wrongly"
mutation "a sum absorbed towards zero at half the spacing" $T 'bool Absorbs(' '(away ? 2 : 4)' '(away ? 2 : 2)' lib
mutation "a sum absorbed away from zero at the whole spacing" $T 'bool Absorbs(' '(away ? 2 : 4)' '(away ? 1 : 4)' lib
mutation "every absorbed term taken as moving away from zero" $T 'bool StepMoves(' \
    'const bool away = (a.range.lo >= 0 && addend.lo >= 0) || (a.range.hi <= 0 && addend.hi <= 0);' \
    'const bool away = true;' lib
mutation "a difference's change taken as a sum's" $T 'Interval ExactChange(' 'c = Difference(a.change, b.change);' \
    'c = Sum(a.change, b.change);' lib
mutation "a step whose first operand is still taken as still" $T 'bool TapeCertificate::ChangesCannotRise(' \
    'if (Fixed(a.change) && (arity < 2 || Fixed(b.change))) {' 'if (Fixed(a.change)) {' lib
mutation "J that moves one way certified whatever its ends" $T 'bool TapeCertificate::ChangesCannotRise(' \
    '(J.change.lo >= 0 && lo.J >= hi.J)' '(J.change.lo >= 0)' lib \
    "NoRise tests lo.J >= hi.J before it calls the first argument"
mutation "the operands' errors not carried" $T 'bool StepErrors(' \
    'carried = AddUp(carried, TimesUp(LargestAbs(slope), error));' 'carried = 0;' lib
mutation "a step's value without its own rounding error" $T 'bool StepErrors(' \
    'out = {exact, AddUp(carried, bounds::ErrorOf<Kind>(magnitude, k))};' 'out = {exact, carried};' lib
mutation "the fall beyond rounding with half the error" $T 'bool TapeCertificate::FallBeyondRounding(' \
    'return MulDown(D, r) >= AddUp(before_rounding, before_rounding);' 'return MulDown(D, r) >= before_rounding;' lib
mutation "the fall bounded by the upper end of the derivative" $T 'bool TapeCertificate::FallBeyondRounding(' \
    'SumDown(Scaled(ray.g0, fx).lo, Scaled(ray.g1, fy).lo)' 'SumDown(Scaled(ray.g0, fx).hi, Scaled(ray.g1, fy).hi)' lib
mutation "a library function's last rounding taken as monotone" $T 'bool TapeCertificate::FallBeyondRounding(' \
    'Kind::kRounding == Rounding::kLibrary ? e[leaves + s].error : carried' 'carried' lib \
    "known: it holds where the library's function is monotone, as glibc's are wherever we looked (no pair out of order in 10^8 consecutive doubles each)"
mutation "a whole power one product short" $T 'void TapeCertificate::Lower(' 'for (int i = 2; i < in.k; ++i)' \
    'for (int i = 3; i < in.k; ++i)' lib
mutation "the chain blind to faults" $T 'TypedChain TapeCertificate::ChainAt(' \
    'fault = fault || (s.watched && !std::isfinite(value));' 'fault = false;' lib
mutation "the trial point's coordinates not watched" $T 'TapeCertificate::TapeCertificate(' \
    'line_.steps.push_back({op, 0, watched, a, b});' 'line_.steps.push_back({op, 0, false, a, b});' lib
mutation "the trial point's first coordinate not watched" $T 'TapeCertificate::TapeCertificate(' \
    'push(Op::kSub, 1, q0, true)' 'push(Op::kSub, 1, q0, false)' lib
mutation "the typed proof under the run's traps" src/scan_engine.h 'bool Certified(' 'held.emplace();' '(void)held;' lib
mutation "the typed proof in any rounding mode" $T 'bool TapeCertificate::NoRise(' ' || !CertificatesHold()' '' lib
mutation "the typed proof without its finite ranges" $T 'bool TapeCertificate::NoRise(' \
    'return finite && FallBeyondRounding(ray, lo, hi, D);' 'return FallBeyondRounding(ray, lo, hi, D);' lib \
    "the second argument encloses every computed value in a finite exact range and error, and refuses a slope over operands widened by their errors wherever a domain's edge or a pole may lie: it proves the values finite alone"
mutation "the forecast refuses every stretch" $T 'bool TapeCertificate::RisesAtEnd(' \
    'return -fall * D > 2 * Ulp(hi.J);' 'return true;' lib
mutation "the forecast reads a fall as a rise" $T 'bool TapeCertificate::RisesAtEnd(' \
    'return -fall * D > 2 * Ulp(hi.J);' 'return fall * D > 2 * Ulp(hi.J);' lib
mutation "the forecast refuses a rise at the end below the rounding of J" $T 'bool TapeCertificate::RisesAtEnd(' \
    'return -fall * D > 2 * Ulp(hi.J);' 'return -fall * D > 0;' lib
mutation "no forecast" $T 'bool TapeCertificate::RisesAtEnd(' \
    'return -fall * D > 2 * Ulp(hi.J);' 'return false;' lib \
    "the forecast only spares the proofs work they would fail at: whatever it refuses or lets through, they prove the same"
mutation "the proofs take the gradient given" src/typed_function.cpp 'bool MakeTypedFunction(' \
    'TapeCertificate(t.value, Compile(t.graph, {Derive(t.graph, t.f, Op::kX), Derive(t.graph, t.f, Op::kY)}));' \
    'TapeCertificate(t.value, t.gradient);' lib

Y=src/ray.h
mutation "CannotFault always true" $Y 'bool CannotFault(' 'return Exponent(u0) <= 248' \
    'return true || Exponent(u0) <= 248' lib
mutation "CannotFault: first coordinate up to 2^257" $Y 'bool CannotFault(' 'Exponent(u0) <= 248' \
    'Exponent(u0) <= 256' lib
mutation "CannotFault: second coordinate up to 2^513" $Y 'bool CannotFault(' 'Exponent(u1) <= 248' \
    'Exponent(u1) <= 512' lib
mutation "CannotFault: g0*alf up to 2^257" $Y 'bool CannotFault(' 'Exponent(g0) + Exponent(alf) <= 247' \
    'Exponent(g0) + Exponent(alf) <= 255' lib
mutation "CannotFault: g1*alf up to 2^513" $Y 'bool CannotFault(' 'Exponent(g1) + Exponent(alf) <= 247' \
    'Exponent(g1) + Exponent(alf) <= 511' lib

L=src/traps_held.h
mutation "TrapsHeld does not mask" $L 'class TrapsHeld' '_mm_setcsr(csr_ | kMaskAll);' '(void)0;' lib
mutation "TrapsHeld does not restore" $L 'class TrapsHeld' '_mm_setcsr(csr_);' '(void)0;' lib
mutation "TrapsHeld does not restore the flags raised under it" $L 'class TrapsHeld' 'if (CsrNow() != csr_)' \
    'if ((CsrNow() & kMaskAll) != (csr_ & kMaskAll))' lib
mutation "the flags read once for two reads" src/fault_flags.h 'inline unsigned CsrNow(' \
    'asm volatile("stmxcsr %0" : "=m"(csr));' 'csr = _mm_getcsr();' lib
mutation "a NaN keeps the scan going" src/scan_points.h 'struct GoOn' 'return u1 >= u2 && Below(b);' \
    'return !(u1 < u2) && Below(b);' lib

W=src/ray_blocks.inc
mutation "the walk's state keeps its old left end" $W 'std::uint64_t ShiftThroughBlocks(' 'line::ScanState{at[i - 2],' \
    'line::ScanState{w.a,' lib
mutation "the walk passes a block where a lane stops" $W 'std::uint64_t ShiftThroughBlocks(' 'if (mask != kAll ||' \
    'if (mask == 0 ||' lib
mutation "the walk counts a block too few" $W 'std::uint64_t ShiftThroughBlocks(' 'made += blocks * kBlock;' \
    'made += (blocks - 1) * kBlock;' lib

S=src/min_lib1.cpp
mutation "the forecast golden section on segments whose square overflows" $S 'double Min2(RunContext& r' \
    'std::fabs(r.b - r.a) <= 0x1p500' 'true' lib
mutation "the least length that goes on taken as e" $S 'double LeastGoingLength(' 'if (Goes(0, e))' \
    'if (e > 0) return e; if (Goes(0, e))' lib
mutation "the least length that goes on, one too many" $S 'double LeastGoingLength(' 'return BitCast<double>(hi);' \
    'return BitCast<double>(hi + 1);' lib

N=src/number_reader.cpp
mutation "reader's white space without \\r" $N 'bool IsSpace(' " || c == '\\r'" '' lib
mutation "reader's white space without \\v" $N 'bool IsSpace(' " || c == '\\v'" '' lib
mutation "reader's white space without \\f" $N 'bool IsSpace(' " || c == '\\f'" '' lib

P=tools/descent_plot.cpp
mutation "descent-plot without its fault report" $P 'int main(' 'if (trace.run.end == Ending::fault) {' \
    'if (false) {' plot
mutation "descent-plot: a failed CSV write skips the SVG" $P 'int main(' \
    'if (!options.svg.empty() && !WriteOutput(' 'if (csv_ok && !options.svg.empty() && !WriteOutput(' plot

# The walks' guards: no walk in vectors where an evaluation could overflow,
# a value that is not finite in a block held evaluated again with the run's
# traps, and the width chosen the width that walks.
G=src/line_search.h
mutation "the walk through the points made ahead without its fault test" $G 'bool Scan(Counted<Line>& J' \
    'in_blocks = have > 0 && J.line().BlocksSafe(made[have]);' 'in_blocks = have > 0;' lib
mutation "the walk through the points made ahead tests only the first" $G 'bool Scan(Counted<Line>& J' \
    'BlocksSafe(made[have])' 'BlocksSafe(made[1])' lib
E=src/scan_engine.h
mutation "the walk through a binade without its fault test" $E 'std::uint64_t SkipAhead(' \
    'vectors = J.line().BlocksSafe(far);' 'vectors = true;' lib
mutation "Jn's blocks safe wherever they reach" src/ray.h 'bool BlocksSafe(double far) const' 'return CannotFault(far);' \
    'return true;' lib
mutation "a block held shifts into a first value that is not finite" $E 'inline int ShiftsInto(' \
    'if (!goes(w) || !std::isfinite(v[0]))' 'if (!goes(w))' lib
K=src/counted.h
mutation "the chain ahead evaluated with the run's traps" $K 'bool ChainAhead(' 'if (J_.CannotFault(p))' \
    'if (true)' lib
V=src/ray.cpp
mutation "UseBlockWidth ignores its argument" $V 'void UseBlockWidth(int n)' \
    'width = n < 0 || n > Widest() ? Widest() : n;' 'width = Widest();' lib
mutation "BlockWidths returns 1" $V 'int BlockWidths()' 'return Widest() + 1;' 'return 1;' lib
mutation "the four lanes' width walks in two" $V 'std::uint64_t OfWidth(' \
    'case 1: return walk(avx2::Walks{});' 'case 1: return walk(sse2::Walks{});' lib
mutation "the trap holder without flags keeps the faults it held" $L 'class TrapsHeld' \
    '~TrapsHeld() { RestoreFaults(faults_); }' '~TrapsHeld() {}' explorer

# The bound of four times the budget on the evaluations made.
mutation "the evaluations made bounded by three times the budget" $K 'inline constexpr std::uint64_t kMadeFactor' \
    '= 4;' '= 3;' lib
mutation "the walk through the points made ahead passes the made bound" $K 'std::uint64_t BlocksOfMadePoints(ScanState& w' \
    ' || room_ < used_ + most + Line::kBlockPoints' '' lib
mutation "single shifts pass the made bound" $K 'bool Serial(' 'room_ > used_ ? room_ - used_ : std::uint64_t{0}' \
    'UINT64_MAX' lib
mutation "an evaluation of the method passes the made bound" $K 'bool Take(' ' || used_ + n > room_' '' lib

# The budget's message: whom it blames, and its numbers.
U=src/run.cpp
mutation "the budget blames the scans only for more than half of the work" $U 'case Stop::budget' \
    'w.scan * 2 >= w.charged' 'w.scan * 2 > w.charged' lib
mutation "the budget blames scans however short" $U 'case Stop::budget' \
    ' && w.scan >= kLongScan * static_cast<std::uint64_t>(r.N > 0 ? r.N : 1)' '' lib
mutation "the scans count as long from fewer evaluations an iteration" $U 'case Stop::budget' \
    'kLongScan * static_cast<std::uint64_t>(r.N > 0 ? r.N : 1)' \
    'kLongScan * static_cast<std::uint64_t>(r.N > 1 ? r.N - 1 : 1)' lib
mutation "the scan steps that overflow written as a number" $U 'case Stop::budget' 'std::isfinite(steps)' 'true' lib
mutation "the stop messages' h with seventeen digits" $U 'std::string StopText(' 'h = Shortest(r.p.h)' \
    'h = Formatted("%.17g", r.p.h)' lib
mutation "the cycle's threshold with seventeen digits" $U 'std::string CycleText(' 'Shortest(r.p.e).c_str()' \
    'Formatted("%.17g", r.p.e).c_str()' lib
mutation "a refused value with seventeen digits" src/params.cpp 'std::string RefusalText(' \
    'Shortest(r.value).c_str()' 'Formatted("%.17g", r.value).c_str()' lib

O=tools/options.cpp
mutation "options: -h=x read as an option named -h=x" $O 'std::string NameOf(' "arg.rfind('-', 0) == 0" \
    'arg.rfind("--", 0) == 0' plot
mutation "options: -- taken for an option" $O 'bool ReadOptions(' 'if (arg == "--") {' 'if (false) {' plot
mutation "options: only the first refused parameter said" $O 'bool RefusedParams(' \
    'const auto typed = args.typed.find(r.option);' \
    'if (!error.empty()) break; const auto typed = args.typed.find(r.option);' plot
mutation "options: a refused value said as read, not as typed" $O 'bool RefusedParams(' \
    'typed != args.typed.end() ? typed->second : Shortest(r.value)' 'Shortest(r.value)' plot

W=tools/output_file.cpp
mutation "output: a link's target read from the working directory" $W 'bool FollowLink(' \
    'DirectoryOf(path) + to' 'to' output
mutation "output: links followed without a limit" $W 'bool OutputFile::Open(' 'if (links == kMaxLinks)' \
    'if (false)' output
mutation "output: a signal ignored at the start is caught" $W 'void CleanUpOnSignals()' \
    'was.sa_handler == SIG_IGN' 'false' output
mutation "output: the temporary file opened without O_EXCL" $W 'int CreateNew(' 'O_CREAT | O_EXCL' 'O_CREAT' output

# A copy of the tree as it is now, committed or not, built once in full.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
done | tar -c --null -T - -f - | tar -x -C "$copy"
build="$copy/build"
# The explorer's mutations need its WebAssembly module, which emscripten
# builds, and node; only a run that has some of them builds it.
explorer=OFF
for i in "${!names[@]}"; do
    if [[ "${names[$i]}" =~ $pattern ]] && [ "${groups[$i]}" = explorer ]; then explorer=ON; fi
done
if [ $explorer = ON ] && ! { command -v emcmake && command -v node; } >/dev/null; then
    echo "the explorer's mutations are not run: they need emscripten and node"
    explorer=OFF
fi
# Without warnings: a weakened expression often leaves a variable unused.
cmake -S "$copy" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DDESCENT_MAP=$explorer \
    -DDESCENT_EXPLORER=$explorer -DCMAKE_CXX_FLAGS=-w >/dev/null
targets_lib=(descent_tests rounding_tests)
targets_plot=(plot_tests)
targets_output=(output_tests)
targets_explorer=()
[ $explorer = OFF ] || targets_explorer=(explorer_cases explorer_page descent-plot)
echo "building the copy of the tree"
cmake --build "$build" -j"$jobs" --target "${targets_lib[@]}" "${targets_plot[@]}" "${targets_output[@]}" \
    "${targets_explorer[@]}" >"$copy/build.log" 2>&1 ||
    { cat "$copy/build.log"; echo "the tree itself does not build" >&2; exit 1; }

# Applies mutation i to the copy; false when its anchor or expression is gone.
apply() {
    ANCHOR=${anchors[$1]} FROM=${froms[$1]} TO=${tos[$1]} perl -e '
        local $/; open(my $in, "<", $ARGV[0]) or exit 2; my $text = <$in>; close $in;
        my $at = index($text, $ENV{ANCHOR}); exit 3 if $at < 0;
        my $from = index($text, $ENV{FROM}, $at); exit 3 if $from < 0;
        substr($text, $from, length $ENV{FROM}) = $ENV{TO};
        open(my $out, ">", $ARGV[0]) or exit 2; print $out $text; close $out;' "$copy/${files[$1]}"
}

# The tests of a group, each binary in full; false when any fails.
run_tests() {
    local t
    if [ "$1" = plot ]; then
        timeout 900 "$build/tests/plot_tests" >"$copy/test.log" 2>&1
    elif [ "$1" = explorer ]; then
        timeout 900 node "$copy/tests/explorer/wasm_test.mjs" --module "$build/explorer-wasm/web/explorer-module.js" \
            --native "$build/tests/explorer_cases" --plot "$build/descent-plot" >"$copy/test.log" 2>&1
    elif [ "$1" = output ]; then
        timeout 900 "$build/tests/output_tests" >"$copy/test.log" 2>&1
    else
        for t in rounding_tests descent_tests; do
            timeout 900 "$build/tests/$t" >"$copy/test.log" 2>&1 || return 1
        done
    fi
}

# The first test that failed, from the log of the last run.
first_failure() {
    local name
    name=$(sed -n -e 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' -e 's/^FAILED: \(.*\)/\1/p' "$copy/test.log" | head -n 1)
    echo "${name:-a test binary that did not finish}"
}

caught=0 equivalents=0 known=0 failures=0 ran=0
for i in "${!names[@]}"; do
    [[ "${names[$i]}" =~ $pattern ]] || continue
    if [ "${groups[$i]}" = explorer ] && [ $explorer = OFF ]; then
        printf '%-68s %s\n' "${names[$i]}" "not run: no emscripten or node"
        continue
    fi
    ran=$((ran + 1))
    file="$copy/${files[$i]}"
    cp -p "$file" "$copy/original"
    verdict=""
    if ! apply "$i"; then
        verdict="NO LONGER APPLIES"
    else
        case ${groups[$i]} in
        plot) targets=("${targets_plot[@]}") ;;
        explorer) targets=("${targets_explorer[@]}") ;;
        output) targets=("${targets_output[@]}") ;;
        *) targets=("${targets_lib[@]}") ;;
        esac
        if ! cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$copy/build.log" 2>&1; then
            verdict="DOES NOT BUILD"
        elif run_tests "${groups[$i]}"; then
            verdict="survives"
        else
            verdict="caught"
        fi
    fi
    cp -p "$copy/original" "$file"
    touch "$file"  # newer than the mutated build, so the next build takes the original again
    why=${equivalent[$i]}
    case $verdict:$why in
    caught:) caught=$((caught + 1)) verdict="caught by $(first_failure)" ;;
    caught:*) caught=$((caught + 1)) verdict="caught (listed as not caught: $why)" ;;
    survives:) verdict="NOT CAUGHT" failures=$((failures + 1)) ;;
    survives:known:*) verdict="SURVIVES, ${why}" known=$((known + 1)) ;;
    survives:*) verdict="survives, as expected: equivalent, $why" equivalents=$((equivalents + 1)) ;;
    *) failures=$((failures + 1)) ;;
    esac
    printf '%-68s %s\n' "${names[$i]}" "$verdict"
done
echo "$ran mutations: $caught caught, $equivalents equivalent, $known known survivors," \
    "$failures not caught, no longer applying or not building"
[ "$failures" -eq 0 ]
