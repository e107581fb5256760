// descent-map: its command line.
#pragma once
#include <string>
#include <vector>

#include "about.h"
#include "map.h"
#include "options.h"

struct MapOptions {
    MapGrid grid;             // its objective is the function's, when one is given
    FunctionChoice function;  // the function descended, Jn unless given
    Tile tile;
    bool tiled = false;  // --tile given
    int threads = 0;     // 0: every usable core
    std::string png;     // files to write, "-" for standard output
    std::string csv;
    std::string svg;
    int iterations = 0;  // the top of the iteration scale; 0: the map's largest N
    bool merge = false;
    std::vector<std::string> parts;  // the parts to merge
    bool quiet = false;
    Ask ask = Ask::run;  // a run, or only the usage or the version
};

// Reads the command line; on a bad one returns false with a message.
bool ParseMapOptions(int argc, const char* const* argv, MapOptions& options, std::string& error);

// The usage text of --help.
const char* MapUsage();
