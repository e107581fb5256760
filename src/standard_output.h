// The last check of what a program wrote on standard output.
#pragma once

// Flushes standard output. A failed write often shows only then, when the
// buffer goes out, so the flush and the stream's error flag both count: on a
// failure says "PROGRAM: cannot write standard output: REASON" on standard
// error and returns false.
bool StandardOutputWritten(const char* program);
