// What descent says about itself on its command line.
#pragma once

// The text of --help.
const char* Usage();

// Answers a command line that holds arguments: --help or -h prints the usage
// and --version the version, on standard output, with status 0. Any other
// argument is refused with one line on standard error and status 1, so that
// a mistyped option never starts the dialogue.
int AnswerArguments(int argc, const char* const* argv);
