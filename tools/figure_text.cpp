// Texts of a figure: their advance and the box they cover in their font, and their wrapping into lines.
#include "figure.h"

#include <algorithm>

std::vector<unsigned> CodePoints(const std::string& text)
{
    std::vector<unsigned> out;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int more = c < 0x80 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
        unsigned cp = more == 0 ? c : c & (0x3f >> more);
        for (int k = 1; k <= more && i + k < text.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        out.push_back(cp);
        i += more + 1;
    }
    return out;
}

// The advance of a text: each character counts as the widest of its class
// of widths in the sans-serif face (DejaVu Sans here), so that the estimate
// never falls short of the text; a character of no class counts as an em.
double TextWidth(const std::string& text, double size, Font font)
{
    std::vector<unsigned> cps = CodePoints(text);
    if (font == Font::mono)
        return cps.size() * 0.61 * size;
    struct Class {
        double em;
        const char* members;
    };
    static const Class classes[] = {
        {0.28, "ijl"},
        {0.34, " .,:;'!|/IJ"},
        {0.40, "()[]-frt\u00b2\u00b3\u00b9\u2070\u2074\u2075\u2076\u2077\u2078\u2079"},
        {0.56, "csz\"\u207b"},
        {0.64, "abdeghknopquvxy0123456789_*?FLPTY$"},
        {0.72, "ABCEKRSVXZ&"},
        {0.80, "DGHNOQU#"},
        {0.84, "+=<>~\u00b1\u00d7\u2212"},
        {1.00, "mwMW%@"},
    };
    static const std::vector<std::pair<std::vector<unsigned>, double>> table = [] {
        std::vector<std::pair<std::vector<unsigned>, double>> t;
        for (const auto& c : classes)
            t.push_back({CodePoints(c.members), c.em});
        return t;
    }();
    double em = 0;
    for (unsigned c : cps) {
        double w = 1.0;
        for (const auto& [members, width] : table)
            if (std::find(members.begin(), members.end(), c) != members.end()) {
                w = width;
                break;
            }
        em += w;
    }
    return em * size * (font == Font::bold ? 1.25 : 1.0);
}

// The box of a text drawn at (x, baseline y): from the ascent of the capitals
// and brackets to the descent of the letters below the line, and across its
// advance with a little to spare on each side for the strokes of letters such
// as J and y that reach out of it, more on the right of a slanted face.
Box TextBox(double x, double y, const Style& s, const std::string& text)
{
    double w = TextWidth(text, s.size, s.font);
    double left = s.anchor == Anchor::start ? x : s.anchor == Anchor::middle ? x - w / 2 : x - w;
    double before = 0.08 * s.size, after = (s.font == Font::italic ? 0.2 : 0.08) * s.size;
    return Box{left - before, y - 0.8 * s.size, w + before + after, 1.05 * s.size};
}

bool Overlap(const Box& a, const Box& b, double gap)
{
    return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap && a.y < b.y + b.height + gap &&
           b.y < a.y + a.height + gap;
}

bool Within(const Box& inner, const Box& outer, double inset)
{
    return inner.x >= outer.x + inset && inner.y >= outer.y + inset &&
           inner.x + inner.width <= outer.x + outer.width - inset &&
           inner.y + inner.height <= outer.y + outer.height - inset;
}

// Words into lines no wider than width; a word wider than a line is cut
// between two of its characters.
std::vector<std::string> WrapWords(const std::string& text, double width, const Style& s)
{
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        size_t space = text.find(' ', i);
        std::string word = text.substr(i, space == std::string::npos ? std::string::npos : space - i);
        i = space == std::string::npos ? text.size() : space + 1;
        std::string joined = line.empty() ? word : line + " " + word;
        if (TextWidth(joined, s.size, s.font) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line = word;
        // A cut falls between the characters of UTF-8, never inside one.
        auto inside = [&](size_t at) {
            return at < line.size() && (static_cast<unsigned char>(line[at]) & 0xc0) == 0x80;
        };
        while (TextWidth(line, s.size, s.font) > width && CodePoints(line).size() > 1) {
            size_t cut = line.size() - 1;
            while (cut > 1 && (inside(cut) || TextWidth(line.substr(0, cut), s.size, s.font) > width))
                --cut;
            while (cut > 0 && inside(cut))
                --cut;
            // At least the first character goes on the line.
            if (cut == 0)
                for (cut = 1; inside(cut);)
                    ++cut;
            lines.push_back(line.substr(0, cut));
            line = line.substr(cut);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// A line of a monospace font cut into pieces of at most columns characters,
// after a comma or an equals sign or before a run of blanks, where one falls
// in the last two thirds of a piece, so that the pieces put together give
// the line back exactly.
std::vector<std::string> WrapColumns(const std::string& text, size_t columns)
{
    columns = std::max<size_t>(columns, 8);
    std::vector<std::string> lines;
    size_t i = 0;
    while (text.size() - i > columns) {
        size_t cut = i + columns;
        for (size_t c = i + columns; c > i + columns / 3; --c) {
            char before = text[c - 1], after = text[c];
            bool blanks = after == ' ' && before != ' ' && c + 1 < text.size() && text[c + 1] == ' ';
            if (before == ',' || before == '=' || blanks) {
                cut = c;
                break;
            }
        }
        lines.push_back(text.substr(i, cut - i));
        i = cut;
    }
    lines.push_back(text.substr(i));
    return lines;
}
