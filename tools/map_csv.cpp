// descent-map: writes and reads the CSV of the cells, and checks the parts of
// a map before they are merged.
#include "map_csv.h"
#include "objective.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "fault_report.h"
#include "formatted.h"
#include "options.h"

namespace {

// The order here is also that of the writes in AppendCsvRow and of the indices in ParseCell, and
// ReadCsvHead takes the exact text as the end of the header; a change must be made in all of them.
const char kColumns[] = "row,col,x0,y0,x,y,Jn,N,ending,detail,evaluations,made";
const char kMagic[] = "# descent-map ";

// Serves both directions: AppendCsvRow writes these names and ParseCell looks for them.
const char* StopName(Stop s)
{
    switch (s) {
    case Stop::none:
    case Stop::fault: return "";
    case Stop::scan_stalled: return "scan_stalled";
    case Stop::budget: return "budget";
    case Stop::counter: return "counter";
    }
    return "";
}

// The flag of each kind the fault report names, to find the kind's own text again.
const int kFaultKinds[] = {kFaultOverflow, kFaultDivide, kFaultInvalid};

// The text names the last row itself, while RowSpan ends one past it: first 3 and last 6 give 3-5.
std::string RowsText(RowSpan span) { return Formatted("%d-%d", span.first, span.last - 1); }

// One line without its new line; false at the end of the file.
bool ReadLine(std::FILE* in, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::getc(in)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    // A last line without a new line still counts, and so does an empty line that has one; false
    // means that nothing at all was left to read.
    return c != EOF || !line.empty();
}

// Empty fields are kept, so a,,b gives three and an empty text gives one empty field. ParseCell
// needs this, because the detail of a converged cell is empty.
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(sep, from);
        fields.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return fields;
        from = at + 1;
    }
}

bool ParseCell(const std::string& line, Cell& cell, std::string& error)
{
    std::vector<std::string> f = Split(line, ',');
    if (f.size() != 12) {
        error = Formatted("%zu fields where a cell has 12", f.size());
        return false;
    }
    // Holds the first group of fields that does not parse, for the message; the chain stops there,
    // so cell may be partly filled when this function returns false.
    const char* bad = nullptr;
    if (!ParseWhole(f[0], cell.row) || !ParseWhole(f[1], cell.col))
        bad = "row or col";
    else if (!ParseNumber(f[2], cell.start[0]) || !ParseNumber(f[3], cell.start[1]))
        bad = "start";
    else if (!ParseNumber(f[4], cell.end[0]) || !ParseNumber(f[5], cell.end[1]) || !ParseNumber(f[6], cell.jn))
        bad = "end point";
    else if (!ParseWhole(f[7], cell.N))
        bad = "N";
    else if (!ParseWhole(f[10], cell.method) || !ParseWhole(f[11], cell.made))
        bad = "evaluations";
    if (bad != nullptr) {
        error = std::string("its ") + bad + " is not a number";
        return false;
    }
    // ReadParts reads row after row into the same cells, so what an earlier ending left behind
    // must be cleared.
    cell.stop = Stop::none;
    cell.cycle = 0;
    cell.fault = nullptr;
    const std::string& ending = f[8];
    const std::string& detail = f[9];
    // Becomes true only when the detail suits the ending: empty for converged and left_area, a
    // positive count for a cycle, a known name for a stop or a fault.
    bool fits = false;
    if (ending == "converged" || ending == "left_area") {
        cell.ending = ending == "converged" ? Ending::converged : Ending::left_area;
        fits = detail.empty();
    } else if (ending == "cycle") {
        cell.ending = Ending::cycle;
        fits = ParseWhole(detail, cell.cycle) && cell.cycle > 0;
    } else if (ending == "stopped") {
        cell.ending = Ending::stopped;
        // Stop::none and Stop::fault are left out because their name is empty: with them, a
        // stopped cell without any detail would pass.
        for (Stop s : {Stop::scan_stalled, Stop::budget, Stop::counter})
            if (detail == StopName(s)) {
                cell.stop = s;
                fits = true;
            }
    } else if (ending == "fault") {
        cell.ending = Ending::fault;
        // The pointer is taken from FaultKindOfFlags and not from the line, whose text is gone
        // once the cell has been read.
        for (int flag : kFaultKinds)
            if (detail == FaultKindOfFlags(flag)) {
                cell.fault = FaultKindOfFlags(flag);
                fits = true;
            }
    } else {
        error = "'" + ending + "' is not a way a descent ends";
        return false;
    }
    if (!fits) {
        error = "'" + detail + "' does not tell how a descent ended by '" + ending + "'";
        return false;
    }
    return true;
}

// Reads the fields of a header line, "key=value" or key="quoted text", one
// blank between two, into fields.
bool HeadFields(const std::string& line, std::map<std::string, std::string>& fields, std::string& error)
{
    // Skips the "# " in front, which the caller has already checked for.
    const std::string text = line.substr(2);
    for (size_t at = 0;;) {
        // Looks for whichever comes first: a blank before any = means a word without a value, and
        // an = at the very start means a field without a key.
        const size_t eq = text.find_first_of("= ", at);
        if (eq == std::string::npos || text[eq] != '=' || eq == at) {
            const size_t space = text.find(' ', at);
            const std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
            error = Formatted("'%s' is not a field key=value of the header", word.c_str());
            return false;
        }
        const std::string key = text.substr(at, eq - at);
        std::string value;
        size_t end;
        // Quoted text may itself contain blanks and =, so its end is found by reading the escapes
        // and not by looking for the next blank.
        if (eq + 1 < text.size() && text[eq + 1] == '"') {
            if (!ReadQuotedText(text, eq + 1, value, end)) {
                error = "the quoted text of the field " + key + " does not read";
                return false;
            }
            if (end < text.size() && text[end] != ' ') {
                error = "the field " + key + " goes on after its quoted text";
                return false;
            }
        } else {
            // When no blank follows, find returns npos, the largest size_t, and the minimum is
            // then the end of the line.
            end = std::min(text.find(' ', eq + 1), text.size());
            value = text.substr(eq + 1, end - eq - 1);
        }
        // The map is shared by all header lines, and emplace leaves an existing entry as it is, so
        // a key repeated on another line is caught here too.
        if (!fields.emplace(key, value).second) {
            error = "the field " + key + " comes twice";
            return false;
        }
        if (end >= text.size())
            return true;
        // Steps over the single blank. A second blank, or one at the end of the line, makes the
        // next turn find no key and fail.
        at = end + 1;
    }
}

// Numbers are compared exactly, without tolerance, and the first difference is named in field. The
// objective pointer is not compared here; CheckParts compares the typed texts instead.
bool SameGrid(const MapGrid& a, const MapGrid& b, std::string& field)
{
    struct Field {
        const char* name;
        bool same;
    };
    const Field fields[] = {
        {"x", a.x[0] == b.x[0] && a.x[1] == b.x[1]},
        {"y", a.y[0] == b.y[0] && a.y[1] == b.y[1]},
        {"size", a.width == b.width && a.height == b.height},
        {"e", a.params.e == b.params.e},
        {"h", a.params.h == b.params.h},
        {"uoo", a.params.Uoo == b.params.Uoo},
        {"search", a.search == b.search},
    };
    for (const Field& f : fields)
        if (!f.same) {
            field = f.name;
            return false;
        }
    return true;
}

// Any name not tested for is taken to be search, so a field added to SameGrid needs its own branch
// here as well.
std::string FieldText(const MapGrid& g, const std::string& field)
{
    if (field == "x")
        return "x=" + Shortest(g.x[0]) + "," + Shortest(g.x[1]);
    if (field == "y")
        return "y=" + Shortest(g.y[0]) + "," + Shortest(g.y[1]);
    if (field == "size")
        return Formatted("size=%d,%d", g.width, g.height);
    if (field == "e")
        return "e=" + Shortest(g.params.e);
    if (field == "h")
        return "h=" + Shortest(g.params.h);
    if (field == "uoo")
        return "uoo=" + Shortest(g.params.Uoo);
    return std::string("search=") + SearchName(g.search);
}

// Reads errno, so it must be called right after the open that failed, before another library call
// can change it.
std::string OpenError(const std::string& path) { return "descent-map: " + path + ": " + std::strerror(errno); }

// The function of a head as a message names it.
std::string FunctionText(const std::optional<std::string>& text, const char* field, const char* none)
{
    // A function that was not given differs from one given as an empty text: the first shows none
    // in brackets, the second a pair of quotes.
    return text ? std::string(field) + "=" + QuotedText(*text) : std::string(field) + " (none: " + none + ")";
}

}  // namespace

// The result is plain ASCII on one line, which the header needs because ReadLine ends at a new
// line. ReadQuotedText undoes each escape written here.
std::string QuotedText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would print as eight hex
        // digits; as unsigned, 0xc3 becomes \xc3.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte >= 0x7f)
                out += Formatted("\\x%02x", byte);
            else
                out += c;
        }
    }
    return out + "\"";
}

// from is the index of the opening quote, and end is set just past the closing one. On false, end
// is not set and text may hold the part read so far.
bool ReadQuotedText(const std::string& line, size_t from, std::string& text, size_t& end)
{
    text.clear();
    // Takes lower-case digits only, the form that %02x in QuotedText writes; anything else gives
    // -1.
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    for (size_t i = from + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            end = i + 1;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash as the last character has nothing to escape.
        if (++i >= line.size())
            return false;
        switch (line[i]) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x': {
            // Both digits are checked against the end of the line before they are read. For \x41
            // they are 4 and 1, giving 4 * 16 + 1 = 65, the letter A.
            const int high = i + 1 < line.size() ? hex(line[i + 1]) : -1;
            const int low = i + 2 < line.size() ? hex(line[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            text += static_cast<char>(high * 16 + low);
            // Passes the two digits; the loop's own step then passes the x.
            i += 2;
            break;
        }
        default: return false;
        }
    }
    // The line ended before a closing quote.
    return false;
}

// ReadCsvHead must be able to read back what is written here: lines starting with "# ", fields
// parted by exactly one blank, and the column names last. A new key needs a reader there, or the
// file is refused for an unknown field.
std::string CsvHeader(const std::string& version, const MapGrid& grid, const Tile* tile)
{
    std::string out = kMagic + version + "\n";
    out += "# x=" + Shortest(grid.x[0]) + "," + Shortest(grid.x[1]) + " y=" + Shortest(grid.y[0]) + "," +
           Shortest(grid.y[1]) + Formatted(" size=%d,%d\n", grid.width, grid.height);
    out += "# e=" + Shortest(grid.params.e) + " h=" + Shortest(grid.params.h) + " uoo=" + Shortest(grid.params.Uoo) +
           " search=" + SearchName(grid.search) + "\n";
    // Jn, built in, is named by no line, as in the parts of version 1.0.0.
    if (const TypedObjective* f = grid.objective) {
        out += "# function=" + QuotedText(f->typed());
        // An empty gradient text is left out altogether, so on reading, head.gradient stays unset
        // and not empty.
        if (!f->function().gradient_text.empty())
            out += " gradient=" + QuotedText(f->function().gradient_text);
        out += "\n";
    }
    // A null tile means the whole map, and then neither tile nor rows is written.
    if (tile != nullptr)
        out += Formatted("# tile=%d/%d rows=", tile->k, tile->n) + RowsText(TileRows(grid.height, *tile)) + "\n";
    out += kColumns;
    out += "\n";
    return out;
}

void AppendCsvRow(std::string& out, const Cell& c)
{
    out += Formatted("%d,%d,", c.row, c.col);
    // These are the columns x0, y0, x, y and Jn, in that order.
    for (double v : {c.start[0], c.start[1], c.end[0], c.end[1], c.jn}) {
        out += Shortest(v);
        out += ',';
    }
    out += Formatted("%d,%s,", c.N, EndingName(c.ending));
    // The detail column is written for every ending, empty or not, so that a line keeps its 12
    // fields: a converged cell has two commas in a row after its ending.
    switch (c.ending) {
    case Ending::cycle: out += Formatted("%llu", static_cast<unsigned long long>(c.cycle)); break;
    case Ending::stopped: out += StopName(c.stop); break;
    case Ending::fault: out += c.fault != nullptr ? c.fault : ""; break;
    case Ending::converged:
    case Ending::left_area: break;
    }
    out +=
        Formatted(",%llu,%llu\n", static_cast<unsigned long long>(c.method), static_cast<unsigned long long>(c.made));
}

// First gathers all fields into a map, then takes them out one by one as they are read and
// checked; whatever is left at the end is unknown and refused. On success the file stands at the
// first cell and line is the number of the column line, from which ReadParts counts on.
bool ReadCsvHead(std::FILE* in, CsvHead& head, int& line, std::string& error)
{
    head = CsvHead{};
    line = 0;
    std::string text;
    // The size of kMagic includes its final zero, so a text of one less is the bare prefix without
    // a version.
    if (!ReadLine(in, text) || text.rfind(kMagic, 0) != 0 || text.size() == sizeof kMagic - 1) {
        error = "it is not a CSV of descent-map: its first line is not '# descent-map VERSION'";
        return false;
    }
    ++line;
    head.version = text.substr(sizeof kMagic - 1);
    std::map<std::string, std::string> fields;
    for (;;) {
        if (!ReadLine(in, text)) {
            error = "it ends in its header";
            return false;
        }
        ++line;
        if (text == kColumns)
            break;
        if (text.rfind("# ", 0) != 0) {
            error = Formatted("line %d: '%s' is neither a header line nor the column names", line, text.c_str());
            return false;
        }
        if (!HeadFields(text, fields, error)) {
            error = Formatted("line %d: ", line) + error;
            return false;
        }
    }
    MapGrid& g = head.grid;
    struct Reader {
        const char* key;
        bool (*read)(const std::string&, CsvHead&);
    };
    // Every key in this table must be present, unlike search, function, gradient and tile, which
    // are looked up later and may be missing.
    const Reader readers[] = {
        {"x", [](const std::string& v, CsvHead& h) { return ParsePair(v, ',', h.grid.x, ParseNumber); }},
        {"y", [](const std::string& v, CsvHead& h) { return ParsePair(v, ',', h.grid.y, ParseNumber); }},
        {"size",
         [](const std::string& v, CsvHead& h) {
             int size[2];
             if (!ParsePair(v, ',', size, ParseWhole<int>))
                 return false;
             h.grid.width = size[0];
             h.grid.height = size[1];
             return true;
         }},
        {"e", [](const std::string& v, CsvHead& h) { return ParseNumber(v, h.grid.params.e); }},
        {"h", [](const std::string& v, CsvHead& h) { return ParseNumber(v, h.grid.params.h); }},
        {"uoo", [](const std::string& v, CsvHead& h) { return ParseNumber(v, h.grid.params.Uoo); }},
    };
    for (const Reader& r : readers) {
        auto f = fields.find(r.key);
        if (f == fields.end()) {
            error = std::string("its header does not give ") + r.key;
            return false;
        }
        if (!r.read(f->second, head)) {
            error = std::string("its header's ") + r.key + "=" + f->second + " cannot be read";
            return false;
        }
        // Taken out once read, so that only unknown fields remain for the check at the end.
        fields.erase(f);
    }
    // A part of version 1.0.0 does not name its search: it is the golden section, the only one it had.
    if (auto f = fields.find("search"); f != fields.end()) {
        if (!ParseSearch(f->second, head.grid.search)) {
            error = "its header's search=" + f->second + " is neither golden nor dichotomy";
            return false;
        }
        fields.erase(f);
    }
    // What descent-map refuses to compute it does not merge either.
    if (g.width < 1 || g.width > kMaxSide || g.height < 1 || g.height > kMaxSide) {
        error = "its header's " + FieldText(g, "size") + " is not a size of 1 to 16384 cells a side";
        return false;
    }
    for (const char* edge : {"x", "y"}) {
        const double* window = *edge == 'x' ? g.x : g.y;
        const char* rule = nullptr;
        // Two finite ends can still have an infinite difference: -1e308 and 1e308 are 2e308 apart,
        // more than a double holds, and CellStart divides that difference.
        if (!std::isfinite(window[0]) || !std::isfinite(window[1]) || !std::isfinite(window[1] - window[0]))
            rule = "MIN and MAX must be finite, and so must MAX-MIN";
        else if (!(window[0] < window[1]))
            rule = "MIN must be below MAX";
        if (rule != nullptr) {
            error = "its header's " + FieldText(g, edge) + " is not a window MIN,MAX: " + rule;
            return false;
        }
    }
    const std::vector<Refusal> refused = Refusals(g.params);
    if (!refused.empty()) {
        const Refusal& r = refused.front();
        // The first two characters of the option's name are skipped; what remains must be a name
        // that FieldText tests for, or the message would show the search instead.
        error = "its header's " + FieldText(g, r.option + 2) + " is refused: " + r.rule;
        return false;
    }
    // The function, as it was typed; none is Jn's.
    if (auto f = fields.find("function"); f != fields.end()) {
        head.function = f->second;
        fields.erase(f);
    }
    if (auto f = fields.find("gradient"); f != fields.end()) {
        head.gradient = f->second;
        fields.erase(f);
    }
    if (head.gradient && !head.function) {
        error = "its header gives a gradient but no function";
        return false;
    }
    if (head.function) {
        // Built only to learn whether the texts can be read, and dropped at the end of this block:
        // the head keeps the texts, and its grid's objective is not set here.
        std::unique_ptr<TypedObjective> objective;
        std::string why;
        if (!ReadObjective(head.function, head.gradient, objective, why)) {
            // The reason begins with the option it concerns, which tells which of the two texts to
            // show; the message then leaves that beginning out.
            const bool gradient = why.rfind("--gradient: ", 0) == 0;
            error = "its header's " +
                    FunctionText(gradient ? head.gradient : head.function, gradient ? "gradient" : "function", "") +
                    " cannot be read: " + why.substr(why.find(": ") + 2);
            return false;
        }
    }
    auto tile = fields.find("tile");
    auto rows = fields.find("rows");
    // True when exactly one of the two is there.
    if ((tile == fields.end()) != (rows == fields.end())) {
        error = "its header gives only one of tile and rows";
        return false;
    }
    if (tile != fields.end()) {
        int share[2];
        // K counts from 0, so it must stay below N. N may not exceed the height, which gives every
        // tile at least one row.
        if (!ParsePair(tile->second, '/', share, ParseWhole<int>) || share[1] < 1 || share[0] < 0 ||
            share[0] >= share[1] || share[1] > g.height) {
            error = "its header's tile=" + tile->second + " is not a share K/N of the rows";
            return false;
        }
        head.tile = Tile{share[0], share[1]};
        head.tiled = true;
        // The rows follow from the height and the tile, so they are computed again and compared:
        // for tile 1/3 of 10 rows the text must be 3-5.
        if (rows->second != RowsText(TileRows(g.height, head.tile))) {
            error = "its header's rows=" + rows->second + " are not the rows of tile " + tile->second;
            return false;
        }
        fields.erase(tile);
        fields.erase(fields.find("rows"));
    }
    if (!fields.empty()) {
        error = "its header has a field descent-map does not write: " + fields.begin()->first;
        return false;
    }
    return true;
}

bool ReadCsvCell(std::FILE* in, Cell& cell, std::string& error)
{
    // False has two meanings, told apart by error: still empty at the end of the file, filled when
    // the line is not a cell. Clearing it first keeps an older message from being mistaken for a
    // new one.
    error.clear();
    std::string line;
    if (!ReadLine(in, line))
        return false;
    return ParseCell(line, cell, error);
}

namespace {

// Opens the part at path and reads its head, leaving the file at its first
// cell; null, with the message, when either fails.
std::FILE* OpenPart(const std::string& path, CsvHead& part, int& line, std::string& error)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = OpenError(path);
        return nullptr;
    }
    if (!ReadCsvHead(in, part, line, error)) {
        std::fclose(in);
        error = "descent-map: " + path + ": " + error;
        return nullptr;
    }
    return in;
}

}  // namespace

// Reads only the heads, so a wrong set of parts is found before any cell is read. Each file is
// closed before the next is opened, which keeps the number of parts free of the limit on open
// files.
bool CheckParts(const std::vector<std::string>& paths, CsvHead& head, std::vector<std::string>& ordered,
                std::string& error)
{
    std::vector<int> owner;  // the part that holds each tile
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        CsvHead part;
        int line;
        std::FILE* in = OpenPart(path, part, line, error);
        if (in == nullptr)
            return false;
        std::fclose(in);
        if (i == 0) {
            // The first part sets the standard for the others. A file without a tile counts as
            // tile 0 of 1, so a whole map by itself is a complete set.
            head = part;
            owner.assign(static_cast<size_t>(part.tile.n), -1);
        } else {
            const std::string& first = paths[0];
            std::string field;
            if (part.version != head.version) {
                error = "descent-map: " + path + " was made by descent-map " + part.version + ", " + first + " by " +
                        head.version;
                return false;
            }
            if (!SameGrid(part.grid, head.grid, field)) {
                error = "descent-map: " + path + " is of another map: its " + FieldText(part.grid, field) +
                        " differs from " + first + "'s " + FieldText(head.grid, field);
                return false;
            }
            // The texts as typed: the same function typed otherwise is another map.
            if (part.function != head.function || part.gradient != head.gradient) {
                // When both texts differ, the message is about the function.
                const bool function = part.function != head.function;
                auto text = [&](const CsvHead& h) {
                    return function ? FunctionText(h.function, "function", "Jn")
                                    : FunctionText(h.gradient, "gradient", "derived");
                };
                error = "descent-map: " + path + " is of another map: its " + text(part) + " differs from " + first +
                        "'s " + text(head);
                return false;
            }
            // Must come before owner is indexed: owner has the first part's N entries, and
            // ReadCsvHead made sure only that K is below this part's own N.
            if (part.tile.n != head.tile.n) {
                error = Formatted("descent-map: %s is tile %d/%d, but %s is one of %d tiles", path.c_str(), part.tile.k,
                                  part.tile.n, first.c_str(), head.tile.n);
                return false;
            }
        }
        // Holds the index in paths of the part that has this tile, or -1; keeping the index lets
        // the message name both files.
        int& holder = owner[static_cast<size_t>(part.tile.k)];
        if (holder >= 0) {
            error = Formatted("descent-map: %s and %s both hold tile %d/%d", paths[static_cast<size_t>(holder)].c_str(),
                              path.c_str(), part.tile.k, part.tile.n);
            return false;
        }
        holder = static_cast<int>(i);
    }
    std::string missing;
    // Lists every gap at once: with tiles 1 and 3 of 4 missing, the text is 1/4, 3/4.
    for (size_t k = 0; k < owner.size(); ++k)
        if (owner[k] < 0)
            missing += Formatted("%s%zu/%zu", missing.empty() ? "" : ", ", k, owner.size());
    if (!missing.empty()) {
        error = "descent-map: the map is not complete: no part holds tile " + missing;
        return false;
    }
    // From here on head describes the merged map, so it no longer carries the first part's tile.
    head.tiled = false;
    head.tile = Tile{};
    ordered.clear();
    // owner is indexed by tile, so the paths come out from the top of the map down, whatever order
    // they were given in.
    for (int i : owner)
        ordered.push_back(paths[static_cast<size_t>(i)]);
    return true;
}

// Expects the order and the head that CheckParts gives: the place in ordered is taken as the tile
// number. As tiles follow on from each other, the sink receives the rows of the whole map from top
// to bottom.
bool ReadParts(const std::vector<std::string>& ordered, const CsvHead& head,
               const std::function<bool(const std::vector<Cell>&)>& sink, std::string& error)
{
    const MapGrid& grid = head.grid;
    const int n = static_cast<int>(ordered.size());
    for (int k = 0; k < n; ++k) {
        const std::string& path = ordered[static_cast<size_t>(k)];
        // The head is read again to get past it and to have the line count; the rows and centres
        // expected below come from the merged head.
        CsvHead part;
        int line;
        std::FILE* in = OpenPart(path, part, line, error);
        if (in == nullptr)
            return false;
        bool ok = true;
        const RowSpan span = TileRows(grid.height, Tile{k, n});
        // One row is held at a time and its cells are overwritten by the next, so a sink that
        // wants to keep them must copy them.
        std::vector<Cell> cells(static_cast<size_t>(grid.width));
        for (int row = span.first; ok && row < span.last; ++row) {
            for (int col = 0; ok && col < grid.width; ++col) {
                Cell& cell = cells[static_cast<size_t>(col)];
                // Counted before reading, so that a message names the line that failed.
                ++line;
                if (!ReadCsvCell(in, cell, error)) {
                    if (error.empty())
                        error = Formatted("it ends before cell %d,%d: the part is not complete", row, col);
                    else
                        error = Formatted("line %d: ", line) + error;
                    ok = false;
                    break;
                }
                double start[2];
                // The centre is computed again from the grid and must equal the one read to the
                // last bit, which shows that the cell was made on this very grid.
                CellStart(grid, row, col, start);
                if (cell.row != row || cell.col != col) {
                    error = Formatted("line %d: cell %d,%d stands where cell %d,%d belongs", line, cell.row, cell.col,
                                      row, col);
                    ok = false;
                } else if (cell.start[0] != start[0] || cell.start[1] != start[1]) {
                    error = Formatted("line %d: the start of cell %d,%d is not the centre of the cell", line, row, col);
                    ok = false;
                }
            }
            // The sink says itself why it could not take the row.
            if (ok && !sink(cells)) {
                // error is empty here, since the last ReadCsvCell cleared it; the caller can tell
                // a refusal by the sink from a bad part by that.
                std::fclose(in);
                return false;
            }
        }
        if (ok) {
            Cell extra;
            ++line;
            // Only a false with an empty error is the end of the file. A further cell and a line
            // that does not parse are both too much, and the message replaces whatever the parser
            // said.
            if (ReadCsvCell(in, extra, error) || !error.empty()) {
                error = Formatted("line %d: more lines than the cells of tile %d/%d", line, k, n);
                ok = false;
            }
        }
        std::fclose(in);
        if (!ok) {
            // The messages above leave out the file, which is added here once for all of them;
            // those from OpenPart already name it.
            error = "descent-map: " + path + ": " + error;
            return false;
        }
    }
    return true;
}
