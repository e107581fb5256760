// Writes a typed function and its derived gradient as C, with every
// operation in the order the program evaluates it (the library's own
// printer of expressions), for a build of the transcription that minimises
// that function instead of Jn.
// Usage: transcription_function TEXT OUTPUT
#include <cstdio>
#include <optional>
#include <string>

#include "expression.h"
#include "typed_function.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: transcription_function TEXT OUTPUT\n");
        return 2;
    }
    TypedFunction t;
    std::string error;
    if (!MakeTypedFunction(argv[1], std::nullopt, t, error)) {
        std::fprintf(stderr, "transcription_function: %s\n", error.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "// %s, and its gradient as descent derives it.\n%s", argv[1], CPrelude());
    std::fprintf(out, "static double TypedF(double x, double y) { return %s; }\n", CText(t.graph, t.f).c_str());
    std::fprintf(out, "static void TypedG(double x, double y, double* g)\n{\n    g[0] = %s;\n    g[1] = %s;\n}\n",
                 CText(t.graph, t.gx).c_str(), CText(t.graph, t.gy).c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}
