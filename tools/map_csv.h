// descent-map: the CSV of the cells, and the merge of the parts of a map.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formatted.h"
#include "map.h"

// The CSV: a header of comment lines with the version that made it, the
// window, the size and the parameters, and for a tile which share it holds;
// the line of column names; then one line per cell, row by row.
std::string CsvHeader(const std::string& version, const MapGrid& grid, const Tile* tile);
void AppendCsvRow(std::string& out, const Cell& cell);

// What the header of a CSV says.
struct CsvHead {
    std::string version;
    MapGrid grid;
    Tile tile;  // 0/1 for a whole map
    bool tiled = false;
};

// Reads the header from the start of a file: the comment lines and the
// column names, counting the lines read in line.
bool ReadCsvHead(std::FILE* in, CsvHead& head, int& line, std::string& error);

// Reads the next cell; false at the end of the file (error empty) or on a
// line that is not a cell (error says why).
bool ReadCsvCell(std::FILE* in, Cell& cell, std::string& error);

// Checks that the parts are the tiles of one map, each once and all there,
// by their headers: the head of the map, and the parts in the order of their
// tiles. Each message names the part.
bool CheckParts(const std::vector<std::string>& paths, CsvHead& head, std::vector<std::string>& ordered,
                std::string& error);

// Reads the cells of the parts in order and hands each row to sink; fails
// on a part that does not hold exactly the cells of its tile, row by row.
bool ReadParts(const std::vector<std::string>& ordered, const CsvHead& head,
               const std::function<bool(const std::vector<Cell>&)>& sink, std::string& error);
