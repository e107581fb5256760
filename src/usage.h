// What descent says about itself on its command line, and what it takes
// from it: the function to minimise.
#pragma once
#include <memory>

#include "objective.h"

// The text of --help.
const char* Usage();

// What the command line asks for.
struct Command {
    bool run = true;  // run the dialogue; false: the line was answered (status says how)
    int status = 0;
    std::unique_ptr<TypedObjective> objective;  // the typed function, or none for Jn
};

// Reads the command line: --function EXPR and --gradient 'GX; GY' choose the
// function and start the dialogue; --help, -h and --version, --function
// list and --explain are answered on standard output with status 0; a
// function that cannot be read, an unknown option or an argument that is
// none is refused with one line on standard error and status 1, before any
// prompt, so that a mistyped command never starts the dialogue.
Command ReadCommand(int argc, const char* const* argv);
