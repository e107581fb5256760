// The method of steepest descent written out plainly in one file: the
// baseline that the benchmarks compare the program with. Every evaluation of
// the line function takes the gradient afresh; the scan walks every point;
// nothing is skipped and nothing is guarded. It reads the five numbers with
// scanf and prints the same dialogue and result line as descent. Built with
// DESCENT_TRANSCRIBED, the header of a typed function, it minimises that
// function as descent --function does.
#include <cmath>
#include <cstdio>

double e = 0.000001, h = 0.001, Uoo = 1000, u0[2] = {7, 1};
int N = 0;
double uz = 0, um[2] = {0, 0}, Null[2] = {0, 0}, a = 0, b = 1000;

#ifdef DESCENT_TRANSCRIBED
// A typed function and its gradient, written as C by the program's own
// printer (bench/transcription_function.cpp), in place of Jn.
#include DESCENT_TRANSCRIBED

double Jn(const double* x) { return TypedF(x[0], x[1]); }

void Jg(const double* x, double* g) { TypedG(x[0], x[1], g); }
#else
double Jn(const double* x)
{
    return (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0] * x[0]) * (1 - x[0] * x[0]);
}

void Jg(const double* x, double* g)
{
    g[0] = -4 * x[0] * (x[1] - x[0] * x[0]) - 4 * x[0] * (1 - x[0] * x[0]);
    g[1] = (x[1] - x[0] * x[0]) * 2;
}
#endif

double J(double alf, const double* u)
{
    double ug[2], uf[2];
    int i;
    Jg(u, ug);
    for (i = 0; i < 2; ++i)
        uf[i] = u[i] - ug[i] * alf;
    return Jn(uf);
}

void FindSegm(const double* u)
{
    double u1, u2;
    a = 0;
    b = h;
    u1 = J(a, u);
    u2 = J(b, u);
    if (u1 < u2)
        return;
    a = a - h;
    while (u1 >= u2 && Uoo - h > b) {
        a = h + a;
        b = h + b;
        u1 = u2;
        u2 = J(b, u);
    }
}

double Min2(const double* u)
{
    double s1 = (3 - sqrt(5)) / 2, s2 = (sqrt(5) - 1) / 2;
    double a1 = a, b1 = b, u1, u2, Ju1, Ju2;
    u1 = (b1 - a1) * s1 + a1;
    u2 = (b1 - a1) * s2 + a1;
    Ju1 = J(u1, u);
    Ju2 = J(u2, u);
    if (Ju1 > Ju2) {
        a1 = u1;
        u1 = u2;
        Ju1 = Ju2;
    } else {
        b1 = u2;
    }
    while (sqrt((b1 - a1) * (b1 - a1)) >= e) {
        u2 = a1 + b1 - u1;
        Ju2 = J(u2, u);
        if (u2 < u1) {
            if (Ju2 > Ju1) {
                a1 = u2;
            } else {
                b1 = u1;
                u1 = u2;
                Ju1 = Ju2;
            }
        } else {
            if (Ju1 > Ju2) {
                a1 = u1;
                u1 = u2;
                Ju1 = Ju2;
            } else {
                b1 = u2;
            }
        }
    }
    uz = u1;
    return Ju1;
}

double Alpha(const double* u)
{
    FindSegm(u);
    Min2(u);
    return uz;
}

double ro2(const double* u, const double* v)
{
    double sum = 0;
    int i;
    for (i = 0; i < 2; ++i)
        sum = (u[i] - v[i]) * (u[i] - v[i]) + sum;
    return sqrt(sum);
}

int OutSpace(const double* u) { return ro2(u, Null) > Uoo ? 0 : 1; }

double Gradient(const double* start, double* end)
{
    double u1[2], u[2], ug[2], alp;
    int i;
    for (i = 0; i < 2; ++i)
        u1[i] = start[i];
    do {
        ++N;
        for (i = 0; i < 2; ++i)
            u[i] = u1[i];
        Jg(u, ug);
        alp = Alpha(u);
        for (i = 0; i < 2; ++i)
            u1[i] = u[i] - ug[i] * alp;
    } while (ro2(u, u1) >= e && OutSpace(u1) == 1);
    for (i = 0; i < 2; ++i)
        end[i] = u1[i];
    return Jn(end);
}

int main(void)
{
    int i;
    for (i = 0; i < 2; ++i)
        Null[i] = 0;
    printf("\n\n\nEnter threshold: e=");
    fflush(stdout);
    scanf("%lf", &e);
    printf("Enter step of scan: h=");
    fflush(stdout);
    scanf("%lf", &h);
    printf("Enter definitions area: Uoo=");
    fflush(stdout);
    scanf("%lf", &Uoo);
    printf("Enter original point: u0(");
    for (i = 0; i < 2; ++i) {
        fflush(stdout);
        scanf("%lf", &u0[i]);
        if (i != 1)
            printf(",");
    }
    printf("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nUser data:\nThreshold: e=%lf\nStep of scan: h=%lf\n", e, h);
    printf("Definitions area: Uoo=%lf\nOriginal point: u0=(%lf,%lf)\n\n", Uoo, u0[0], u0[1]);
    Gradient(u0, um);
    printf("\nJ(%lf,%lf)=%lf.    %d iteration.\n", um[0], um[1], Jn(um), N);
    return 0;
}
