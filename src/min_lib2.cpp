// The descent method and the console dialogue.
#include "min_lib2.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

#include "main_module.h"
#include "min_lib1.h"
#include "number_reader.h"
#include "run_limits.h"

DescentRecorder recorder;

double ro2(const double* u, const double* v)
{
    double sum = 0;
    for (int i = 0; i < 2; ++i)
        sum = (u[i] - v[i]) * (u[i] - v[i]) + sum;
    return std::sqrt(sum);
}

int OutSpace(const double* u) { return ro2(u, Null) > Uoo ? 0 : 1; }

double J(double alf, const double* u)
{
    double ug[2];
    double uf[2];
    Jg(u, ug);
    for (int i = 0; i < 2; ++i)
        uf[i] = u[i] - ug[i] * alf;
    return Jn(uf);
}

namespace {

double AlphaWith(double* u, void (*find)(double*), double (*narrow)(double*))
{
    find(u);
    if (work.stop == Stop::none)
        narrow(u);
    return uz;
}

// A move so short that it is lost in the rounding of the points: from here
// the descent can only step between neighbouring doubles.
bool BelowRounding(const double* u, const double* u1, double dist)
{
    double size = 0;
    for (int i = 0; i < 2; ++i)
        size = std::fmax(size, std::fmax(std::fabs(u[i]), std::fabs(u1[i])));
    return dist <= 4 * DBL_EPSILON * size;
}

}  // namespace

namespace plain {
double Alpha(double* u) { return AlphaWith(u, plain::FindSegm, plain::Min2); }
}  // namespace plain
namespace fast {
double Alpha(double* u) { return AlphaWith(u, fast::FindSegm, fast::Min2); }
}  // namespace fast

double Alpha(double* u) { return AlphaWith(u, FindSegm, Min2); }

double Descend(const double* u0, double* um, double (*alpha)(double*))
{
    double u1[2];  // newest point
    double u[2];   // point the step starts from
    double ug[2];  // gradient at u
    for (int i = 0; i < 2; ++i)
        u1[i] = u0[i];
    for (;;) {
        if (N == INT_MAX) {
            work.stop = Stop::counter;
            return 0;
        }
        ++N;
        for (int i = 0; i < 2; ++i)
            u[i] = u1[i];
        Jg(u, ug);
        std::uint64_t before = work.made;
        double alp = alpha(u);
        if (work.stop != Stop::none)
            return 0;
        for (int i = 0; i < 2; ++i)
            u1[i] = u[i] - ug[i] * alp;
        if (recorder.record != nullptr)
            recorder.record(recorder.ctx, Iteration{N, u, ug, alp, a, b, u1, work.made - before});
        double dist = ro2(u, u1);
        if (!(dist >= e) || BelowRounding(u, u1, dist))
            break;  // converged
        if (OutSpace(u1) == 0)
            break;  // left the definitions area
    }
    for (int i = 0; i < 2; ++i)
        um[i] = u1[i];
    return Jn(um);
}

double Gradient(const double* u0, double* um) { return Descend(u0, um, Alpha); }

void InputPar()
{
    CharSource& in = StandardInput();
    std::printf("\n\n\n");
    std::printf("Enter threshold: e=");
    std::fflush(stdout);
    ReadNumber(in, e);
    std::printf("Enter step of scan: h=");
    std::fflush(stdout);
    ReadNumber(in, h);
    std::printf("Enter definitions area: Uoo=");
    std::fflush(stdout);
    ReadNumber(in, Uoo);
    std::printf("Enter original point: u0(");
    for (int i = 0; i < 2; ++i) {
        std::fflush(stdout);
        ReadNumber(in, u0[i]);
        if (i != 1)
            std::printf(",");
    }
}

void PrintInp()
{
    std::printf("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    std::printf("User data:\n");
    std::printf("Threshold: e=%lf\n", e);
    std::printf("Step of scan: h=%lf\n", h);
    std::printf("Definitions area: Uoo=%lf\n", Uoo);
    std::printf("Original point: u0=(");
    for (int i = 0; i < 2; ++i) {
        std::printf("%lf", u0[i]);
        if (i != 1)
            std::printf(",");
    }
    std::printf(")\n");
    std::printf("\n");
    std::fflush(stdout);
}

void PrintRes(const double* um)
{
    std::printf("\nJ(");
    for (int i = 0; i < 2; ++i) {
        std::printf("%lf", um[i]);
        if (i != 1)
            std::printf(",");
    }
    std::printf(")=%lf.    %d iteration.\n", Jn(um), N);
}

namespace {

// One refused parameter: its name, its value as read, and what is allowed.
int Refuse(bool usable, const char* name, double value, const char* allowed)
{
    if (usable)
        return 0;
    std::fprintf(stderr, "descent: refused %s = %.17g: %s\n", name, value, allowed);
    return 1;
}

}  // namespace

bool UsableThreshold(double value) { return std::isfinite(value) && value > 0; }
bool UsableFinite(double value) { return std::isfinite(value); }

int RefusePar()
{
    const char* positive = "it must be a finite number greater than 0";
    const char* finite = "it must be a finite number";
    int refused = 0;
    refused += Refuse(UsableThreshold(e), "threshold e", e, positive);
    refused += Refuse(UsableThreshold(h), "step of scan h", h, positive);
    refused += Refuse(UsableFinite(Uoo), "definitions area Uoo", Uoo, finite);
    refused += Refuse(UsableFinite(u0[0]), "original point u0, first coordinate", u0[0], finite);
    refused += Refuse(UsableFinite(u0[1]), "original point u0, second coordinate", u0[1], finite);
    return refused;
}
