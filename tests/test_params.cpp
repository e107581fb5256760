// The parameters' rules, as the program reports the parameters it refuses.
#include <algorithm>
#include <limits>

#include "block.h"

namespace {

class Refusing : public BlockTest {};

TEST_F(Refusing, RefusalsNameEachBadParameter)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double e, h, Uoo, x, y;
        const char* message;
    };
    const Case cases[] = {
        {0.000001, 0.001, 1000, 7, 1, ""},
        {5e-324, 5e-324, -5, -1e300, 1, ""},
        {0, 0.001, 1000, 7, 1, "descent: refused threshold e = 0: it must be a finite number greater than 0\n"},
        {-1, 0, 1000, 7, 1,
         "descent: refused threshold e = -1: it must be a finite number greater than 0\n"
         "descent: refused step of scan h = 0: it must be a finite number greater than 0\n"},
        {inf, -0.5, nan, inf, -inf,
         "descent: refused threshold e = inf: it must be a finite number greater than 0\n"
         "descent: refused step of scan h = -0.5: it must be a finite number greater than 0\n"
         "descent: refused definitions area Uoo = nan: it must be a finite number\n"
         "descent: refused original point u0, first coordinate = inf: it must be a finite number\n"
         "descent: refused original point u0, second coordinate = -inf: it must be a finite number\n"},
        {nan, nan, 0, 0, nan,
         "descent: refused threshold e = nan: it must be a finite number greater than 0\n"
         "descent: refused step of scan h = nan: it must be a finite number greater than 0\n"
         "descent: refused original point u0, second coordinate = nan: it must be a finite number\n"},
    };
    for (const auto& c : cases) {
        e = c.e;
        h = c.h;
        Uoo = c.Uoo;
        u0[0] = c.x;
        u0[1] = c.y;
        testing::internal::CaptureStderr();
        int refused = RefusePar();
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(refused, static_cast<int>(std::count(message.begin(), message.end(), '\n')));
        EXPECT_EQ(Refusals(Params{c.e, c.h, c.Uoo, {c.x, c.y}}).size(), static_cast<size_t>(refused));
    }
}

TEST(Rules, DefaultsAreTheBlocksStartValues)
{
    const Params p;
    EXPECT_EQ(p.e, 0.000001);
    EXPECT_EQ(p.h, 0.001);
    EXPECT_EQ(p.Uoo, 1000);
    EXPECT_EQ(p.u0[0], 7);
    EXPECT_EQ(p.u0[1], 1);
    EXPECT_TRUE(Refusals(p).empty());
}

}  // namespace
