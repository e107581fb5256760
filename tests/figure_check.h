// Checks of a figure that either tool draws: its XML as a parser sees it,
// its layout (no text meets another, nothing leaves the picture), its
// rendering by rsvg-convert, and the ink of every text inside its box.
#pragma once
#include <expat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "figure.h"
#include "files.h"
#include "formatted.h"

// The SVG as an XML parser sees it: every text element with its class and
// characters, the vertices of the main path, the circles, and whether it parsed.
struct SvgSeen {
    bool parsed = false;
    std::string error;
    std::vector<std::pair<std::string, std::string>> texts;  // class, characters
    bool in_text = false;
    int polylines = 0;
    size_t vertices = 0;
    int circles = 0;
};

inline std::string Attribute(const XML_Char** attributes, const char* name)
{
    for (int i = 0; attributes[i] != nullptr; i += 2)
        if (std::string(attributes[i]) == name)
            return attributes[i + 1];
    return "";
}

inline void OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* seen = static_cast<SvgSeen*>(data);
    std::string element = name;
    if (element == "circle")
        ++seen->circles;
    if (element == "text") {
        seen->texts.push_back({Attribute(attributes, "class"), ""});
        seen->in_text = true;
    }
    if (element != "polyline" || Attribute(attributes, "class") != "path")
        return;  // the close-up and the legend draw paths of their own
    ++seen->polylines;
    std::istringstream vertices(Attribute(attributes, "points"));
    std::string vertex;
    while (vertices >> vertex)
        ++seen->vertices;
}

inline void OnEnd(void* data, const XML_Char* name)
{
    if (std::string(name) == "text")
        static_cast<SvgSeen*>(data)->in_text = false;
}

inline void OnCharacters(void* data, const XML_Char* s, int length)
{
    auto* seen = static_cast<SvgSeen*>(data);
    if (seen->in_text)
        seen->texts.back().second.append(s, length);
}

inline SvgSeen Parse(const std::string& svg)
{
    SvgSeen seen;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &seen);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnCharacters);
    seen.parsed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    if (!seen.parsed)
        seen.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return seen;
}

// The texts of one kind, put together with sep between them.
inline std::string Joined(const Layout& layout, const std::string& kind, const char* sep)
{
    std::string out;
    for (const auto& t : layout.texts)
        if (t.kind == kind)
            out += (out.empty() ? "" : sep) + t.text;
    return out;
}

inline bool Meet(const Box& a, const Box& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

inline bool Inside(const Box& inner, const Box& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

inline std::string Show(const PlacedText& t)
{
    std::ostringstream s;
    s << t.kind << " '" << t.text << "' at " << t.box.x << "," << t.box.y << " " << t.box.width << "x" << t.box.height;
    return s.str();
}

// The layout accounts for every text of the file, the panels lie apart on
// the canvas, each text lies inside the canvas and inside its own panel and
// outside the others, no two texts meet, and neighbouring tick labels read
// as different numbers, in order.
inline void CheckLayout(const std::string& svg, const Layout& layout)
{
    SvgSeen seen = Parse(svg);
    ASSERT_TRUE(seen.parsed) << seen.error;
    // The layout accounts for every text the file holds.
    ASSERT_EQ(seen.texts.size(), layout.texts.size());
    for (size_t i = 0; i < seen.texts.size(); ++i) {
        EXPECT_EQ(seen.texts[i].first, layout.texts[i].kind);
        EXPECT_EQ(seen.texts[i].second, layout.texts[i].text);
    }
    const Box canvas{0, 0, layout.width, layout.height};
    for (size_t i = 0; i < layout.panels.size(); ++i) {
        EXPECT_TRUE(Inside(layout.panels[i].box, canvas)) << layout.panels[i].name;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Meet(layout.panels[i].box, layout.panels[j].box))
                << layout.panels[i].name << " and " << layout.panels[j].name;
    }
    for (size_t i = 0; i < layout.texts.size(); ++i) {
        const PlacedText& t = layout.texts[i];
        EXPECT_TRUE(Inside(t.box, canvas)) << Show(t);
        for (size_t p = 0; p < layout.panels.size(); ++p) {
            if (static_cast<int>(p) == t.panel) {
                EXPECT_TRUE(Inside(t.box, layout.panels[p].box)) << Show(t) << " leaves " << layout.panels[p].name;
            } else {
                EXPECT_FALSE(Meet(t.box, layout.panels[p].box)) << Show(t) << " enters " << layout.panels[p].name;
            }
        }
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Meet(t.box, layout.texts[j].box)) << Show(t) << " meets " << Show(layout.texts[j]);
    }
    // Neighbouring tick labels read as different numbers, in order.
    for (size_t i = 1; i < layout.texts.size(); ++i) {
        const PlacedText &a = layout.texts[i - 1], &b = layout.texts[i];
        if (a.kind == b.kind && (a.kind == "x-tick" || a.kind == "y-tick")) {
            EXPECT_LT(std::strtod(a.text.c_str(), nullptr), std::strtod(b.text.c_str(), nullptr))
                << Show(a) << " then " << Show(b);
        }
    }
}

// A file of the test's own, removed when its process ends.
inline std::string TempPath(const std::string& name) { return ProcessTempDir() + name; }

struct Outcome {
    int status;
    std::string out, err;
};

// Runs command with standard output into a file of its own, or as
// redirected by stdout_to (">/dev/full"), and standard error into a file of
// its own.
inline Outcome Shell(const std::string& command, const std::string& stdout_to = "")
{
    const std::string out = TempPath("shell_out"), err = TempPath("shell_err");
    std::remove(out.c_str());
    const std::string redirected = stdout_to.empty() ? " >'" + out + "'" : " " + stdout_to;
    int raw = std::system((command + redirected + " 2>'" + err + "'").c_str());
    return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

// The size a PNG file gives in its header.
inline bool PngSize(const std::string& png, unsigned& width, unsigned& height)
{
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return false;
    auto word = [&](size_t at) {
        unsigned v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v << 8 | static_cast<unsigned char>(png[at + k]);
        return v;
    };
    width = word(16);
    height = word(20);
    return true;
}

// The file at svg renders with rsvg-convert without a word, as large as the layout says.
inline void CheckRendering(const std::string& svg, const Layout& layout)
{
    const std::string png = TempPath("render") + ".png";
    std::remove(png.c_str());
    Outcome rendered = Shell(std::string("'") + DESCENT_RSVG + "' '" + svg + "' -o '" + png + "'");
    EXPECT_EQ(rendered.status, 0);
    EXPECT_EQ(rendered.out + rendered.err, "");
    unsigned width = 0, height = 0;
    ASSERT_TRUE(PngSize(Slurp(png), width, height));
    EXPECT_EQ(width, layout.width);
    EXPECT_EQ(height, layout.height);
}

// The text elements of an SVG file, in order, as the file writes them.
inline std::vector<std::string> TextElements(const std::string& svg)
{
    std::vector<std::string> out;
    for (size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
        size_t end = svg.find("</text>", at);
        out.push_back(svg.substr(at, end + 7 - at));
    }
    return out;
}

// The element without its position, for telling texts apart.
inline std::string WithoutPosition(std::string element)
{
    for (const char* name : {" x=\"", " y=\""}) {
        size_t at = element.find(name);
        element.erase(at, element.find('"', at + 4) + 1 - at);
    }
    return element;
}

// rsvg-convert --export-id draws one element on a picture as large as what
// the element covers. A text drawn together with an empty rectangle of its
// box gives a picture of the rectangle's size only when its ink stays inside
// the box. Texts already in seen (but for their place) are not drawn again.
inline void CheckInk(const std::string& svg, const Layout& layout, std::vector<std::string>& seen)
{
    const std::string doc = TempPath("ink") + ".svg", png = TempPath("ink") + ".png";
    auto size = [&](const char* id, unsigned& width, unsigned& height) {
        std::remove(png.c_str());
        Outcome o = Shell(std::string("'") + DESCENT_RSVG + "' --export-id=" + id + " '" + doc + "' -o '" + png + "'");
        EXPECT_EQ(o.status, 0) << o.err;
        return PngSize(Slurp(png), width, height);
    };
    std::vector<std::string> elements = TextElements(svg);
    ASSERT_EQ(elements.size(), layout.texts.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        std::string key = WithoutPosition(elements[i]);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        const Box& b = layout.texts[i].box;
        std::string rect = Formatted("<rect x=\"%.17g\" y=\"%.17g\" width=\"%.17g\" height=\"%.17g\" fill=\"none\"/>",
                                     b.x, b.y, b.width, b.height);
        std::ofstream(doc) << Formatted(
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                                  "font-family=\"sans-serif\">",
                                  layout.width, layout.height)
                           << "<g id=\"box\">" << rect << "</g><g id=\"ink\">" << rect << elements[i] << "</g></svg>\n";
        unsigned box_width, box_height, ink_width, ink_height;
        ASSERT_TRUE(size("box", box_width, box_height));
        ASSERT_TRUE(size("ink", ink_width, ink_height));
        EXPECT_EQ(ink_width, box_width) << elements[i];
        EXPECT_EQ(ink_height, box_height) << elements[i];
    }
}
