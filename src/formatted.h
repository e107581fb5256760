// Numbers and messages as text: printf into a string, and the shortest text of a double.
#pragma once
#include <string>

std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The shortest decimal text that reads back as exactly x.
std::string Shortest(double x);
