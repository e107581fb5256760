// descent-map: the CSV of the cells, and the merge of the parts of a map.
#pragma once
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formatted.h"
#include "map.h"

// The CSV: a header of comment lines with the version that made it, the
// window, the size and the parameters, a typed function and its gradient as
// they were typed, and for a tile which share it holds; the line of column
// names; then one line per cell, row by row.
std::string CsvHeader(const std::string& version, const MapGrid& grid, const Tile* tile);
void AppendCsvRow(std::string& out, const Cell& cell);

// A text of the header in double quotes, so that any text reads back as it
// was: a double quote and a backslash written \" and \\, a new line, a
// carriage return and a tab \n, \r and \t, any other byte below 0x20 or from
// 0x7f on \xHH.
std::string QuotedText(const std::string& text);
// Reads the quoted text that starts at from (its first quote) into text,
// and sets end after its last quote; false where it does not end or holds
// an escape that QuotedText does not write.
bool ReadQuotedText(const std::string& line, size_t from, std::string& text, size_t& end);

// What the header of a CSV says.
struct CsvHead {
    std::string version;
    MapGrid grid;  // its objective is not set: the function is only named here
    Tile tile;     // 0/1 for a whole map
    bool tiled = false;
    // The function and its gradient as typed; none for Jn (and in the parts
    // of version 1.0.0, which were all of Jn), no gradient where it is derived.
    std::optional<std::string> function, gradient;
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
