// The table of the classic test functions.
#include "classics.h"

namespace {

using enum LandmarkKind;

// Both minima have y = x^2 = 1, so each square is 0. At (0, 0) the gradient vanishes too, but the
// value is 1 and the curvature is -4 along x and 2 along y, hence a saddle.
constexpr Landmark kJn[] = {
    {-1, 1, kMinimum, "minimum (-1, 1)"},
    {1, 1, kMinimum, "minimum (1, 1)"},
    {0, 0, kSaddle, "saddle (0, 0)"},
};
constexpr Landmark kRosenbrock[] = {
    {1, 1, kMinimum, "minimum (1, 1)"},
};
// Only (3, 2) is exact; the others are rounded roots. Labels round the coordinates further and are
// separate text, so a changed coordinate needs its label changed by hand.
constexpr Landmark kHimmelblau[] = {
    {3, 2, kMinimum, "minimum (3, 2)"},
    {-2.805118, 3.131313, kMinimum, "minimum (-2.81, 3.13)"},
    {-3.779310, -3.283186, kMinimum, "minimum (-3.78, -3.28)"},
    {3.584428, -1.848127, kMinimum, "minimum (3.58, -1.85)"},
    {-0.2708446, -0.9230386, kMaximum, "maximum (-0.271, -0.923)"},
    {0.08667750, 2.884255, kSaddle, "saddle (0.0867, 2.88)"},
    {-3.073026, -0.08135304, kSaddle, "saddle (-3.07, -0.0814)"},
    {3.385154, 0.07385188, kSaddle, "saddle (3.39, 0.0739)"},
    {-0.1279613, -1.953715, kSaddle, "saddle (-0.128, -1.95)"},
};
// At (0, 1) the factors y - 1 and x make both partial derivatives 0, though the value is not.
constexpr Landmark kBeale[] = {
    {3, 0.5, kMinimum, "minimum (3, 0.5)"},
    {0, 1, kSaddle, "saddle (0, 1)"},
};
constexpr Landmark kBooth[] = {
    {1, 3, kMinimum, "minimum (1, 3)"},
};
// Shared by bowl and matyas, so an edit here changes the landmarks of both.
constexpr Landmark kOrigin[] = {
    {0, 0, kMinimum, "minimum (0, 0)"},
};
// The formula is unchanged when x and y both change sign, so points pair up. A zero y-derivative,
// x + 2*y = 0, gives y = -x/2: 1.747552 goes with -0.8737762.
constexpr Landmark kCamel3[] = {
    {0, 0, kMinimum, "minimum (0, 0)"},
    {-1.747552, 0.8737762, kMinimum, "minimum (-1.75, 0.874)"},
    {1.747552, -0.8737762, kMinimum, "minimum (1.75, -0.874)"},
    {-1.070542, 0.5352711, kSaddle, "saddle (-1.07, 0.535)"},
    {1.070542, -0.5352711, kSaddle, "saddle (1.07, -0.535)"},
};

// Fields are positional, the window being x_min, x_max, y_min, y_max; each window holds all of its
// entry's landmarks.
constexpr Classic kClassics[] = {
    {"jn", "(y - x^2)^2 + (1 - x^2)^2", "the program's own function: two minima with a saddle between them", kJn, -2, 2,
     -1, 2, true},
    {"rosenbrock", "(1 - x)^2 + 100*(y - x^2)^2", "a narrow curved valley down to one minimum", kRosenbrock, -2, 2, -1,
     3, false},
    {"himmelblau", "(x^2 + y - 11)^2 + (x + y^2 - 7)^2", "four minima, each with its basin, a maximum and four saddles",
     kHimmelblau, -5, 5, -5, 5, false},
    {"beale", "(1.5 - x + x*y)^2 + (2.25 - x + x*y^2)^2 + (2.625 - x + x*y^3)^2",
     "steep walls and flat valleys, a minimum at (3, 0.5)", kBeale, -4.5, 4.5, -4.5, 4.5, false},
    {"booth", "(x + 2*y - 7)^2 + (2*x + y - 5)^2", "a tilted quadratic bowl", kBooth, -4, 6, -2, 8, false},
    {"bowl", "x^2 + 10*y^2", "an elongated quadratic bowl, where exact line searches zigzag", kOrigin, -6, 6, -2, 2,
     false},
    {"matyas", "0.26*(x^2 + y^2) - 0.48*x*y", "a flat quadratic valley along the diagonal", kOrigin, -5, 5, -5, 5,
     false},
    {"camel3", "2*x^2 - 1.05*x^4 + x^6/6 + x*y + y^2",
     "the three-hump camel: a global minimum, two local minima and two saddles", kCamel3, -2.5, 2.5, -2, 2, false},
};

}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const Classic> Classics() { return kClassics; }

const Classic* FindClassic(std::string_view name)
{
    // The match is exact and case-sensitive: "Jn" does not find "jn".
    for (const Classic& c : kClassics)
        if (name == c.name)
            return &c;
    return nullptr;
}
