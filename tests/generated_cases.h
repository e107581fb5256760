// The random expressions that expression_cases_gen writes for the tests.
#pragma once

struct GeneratedCase {
    const char* text;                       // in the language, with blanks and spare parentheses
    const char* error;                      // the reader's message where it refused the text, else ""
    double (*c)(double x, double y);        // the same tree, written as C by the generator
    double (*printed)(double x, double y);  // the C that the library prints of the text it read
};

extern const GeneratedCase kGeneratedCases[];
extern const int kGeneratedCount;
