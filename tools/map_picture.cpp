// descent-map: draws the map and its legend, and writes them as PNG.
#include "map_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "formatted.h"
#include "map_csv.h"

namespace {

// A 5 by 8 font, the last row below the base line; "#" is ink.
struct Glyph {
    char c;
    const char* rows[8];
};

const Glyph kFont[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###.", "....."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###.", "....."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####", "....."}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###.", "....."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#.", "....."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###.", "....."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###.", "....."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#...", "....."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###.", "....."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##..", "....."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", "....."}},
    {'b', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####.", "....."}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###.", "....."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####", "....."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", "....."}},
    {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#...", "....."}},
    {'g', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#", "....."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", "....."}},
    {'j', {"...#.", ".....", "..##.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "....."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", "....."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#", "....."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", "....."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", "....."}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "####.", "#....", "#...."}},
    {'q', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "....#"}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", "....."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####.", "....."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##.", "....."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", "....."}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#..", "....."}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#.", "....."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "....."}},
    {'y', {".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#.", "....."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#...", "....."}},
    {',', {".....", ".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", ".....", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", ".....", "....."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##", "....."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#.", "....."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#...", "....."}},
};

// Anything the font lacks shows as a box, so that it is seen.
const Glyph kMissing = {'?', {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####", "....."}};

const Glyph& GlyphOf(char c)
{
    for (const Glyph& g : kFont)
        if (g.c == c)
            return g;
    return kMissing;
}

constexpr int kAdvance = 6;  // font pixels from one letter to the next
constexpr int kLine = 10;    // from one line to the next

// The legend in font pixels: margins, the column of names, the ramps under
// the iteration scale, and the share of the map each destination takes;
// below them the lines of the window, the size and the parameters.
constexpr int kMargin = 6;
constexpr int kNames = 10 * kAdvance;  // "iterations", the longest name
constexpr int kRampX = kMargin + kNames + 10;
constexpr int kRamp = 120;
constexpr int kShareX = kRampX + kRamp + 8;
constexpr int kShare = 6 * kAdvance;  // "100.0%"
constexpr int kRampHeight = 9;
constexpr int kRowPitch = 12;
constexpr int kRampsY = kMargin + kLine;
constexpr int kFooterY = kRampsY + kDestinations * kRowPitch + 4;
constexpr int kNarrowest = kShareX + kShare + kMargin;  // the legend without the lines below

// Pixels a text covers across; every glyph is 5 wide.
int TextWidth(const std::string& text) { return static_cast<int>(text.size()) * kAdvance - 1; }

// An RGB image at the legend's own scale, one font pixel per pixel.
struct Canvas {
    int width, height;
    std::vector<std::uint8_t>& rgb;

    void Put(int x, int y, const Rgb& c)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::memcpy(&rgb[(static_cast<size_t>(y) * width + x) * 3], c.data(), 3);
    }
    void Text(int x, int y, const std::string& text, const Rgb& ink)
    {
        for (char c : text) {
            const Glyph& g = GlyphOf(c);
            for (int r = 0; r < 8; ++r)
                for (int k = 0; k < 5; ++k)
                    if (g.rows[r][k] == '#')
                        Put(x + k, y + r, ink);
            x += kAdvance;
        }
    }
};

// 10^d as the scale writes it: 1, 10, 100, 1000, then 1e4 and on.
std::string DecadeLabel(int d)
{
    return d <= 3 ? Formatted("%d", static_cast<int>(std::lround(std::pow(10.0, d)))) : Formatted("1e%d", d);
}

// The ticks of the iteration scale from 1 to top: one at every power of ten
// and one at the top, the largest N of the map or the top given, which the
// deeper cells share (">=top"); a decade's label only where it leaves room
// for the top's.
struct Tick {
    int x;
    std::string label;
};

std::vector<Tick> Ticks(int top, bool given)
{
    std::vector<Tick> ticks;
    const double decades = std::log10(static_cast<double>(top));
    const std::string top_label = Formatted(given ? ">=%d" : "%d", top);
    const int top_x = kRampX + kRamp - 1;
    const int top_left = top_x - static_cast<int>(top_label.size()) * kAdvance / 2;
    for (int d = 0; d < decades; ++d) {
        const int x = kRampX + static_cast<int>(std::lround((kRamp - 1) * (d / decades)));
        const std::string label = DecadeLabel(d);
        const bool room = x + static_cast<int>(label.size()) * kAdvance / 2 + kAdvance <= top_left;
        ticks.push_back({x, room ? label : ""});
    }
    ticks.push_back({top_x, top_label});
    return ticks;
}

// Keeps libpng's message and jumps back to the writer. The message is kept
// in a string made before the jump point, and assigned before the jump.
void OnPngError(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng writes into the output, which keeps the reason of a failed write.
void OnPngWrite(png_structp png, png_bytep data, png_size_t length)
{
    if (!static_cast<OutputFile*>(png_get_io_ptr(png))->Write(data, length))
        png_error(png, "the write failed");
}

void OnPngFlush(png_structp) {}

void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

Rgb RampColour(Destination where, double t) { return Shade(where, LevelAt(t)); }

std::string ShareText(std::uint64_t count, std::uint64_t cells)
{
    if (count == 0)
        return "0%";
    const double percent = 100.0 * static_cast<double>(count) / static_cast<double>(cells);
    return percent < 0.05 ? "<0.1%" : Formatted("%.1f%%", percent);
}

MapPicture::MapPicture(const MapGrid& grid, int iterations)
    : grid_(grid),
      where_(static_cast<size_t>(grid.width) * grid.height),
      iterations_(static_cast<size_t>(grid.width) * grid.height),
      iterations_top_(iterations)
{
    LayOutFooter();
}

int MapPicture::Top() const { return iterations_top_ > 0 ? iterations_top_ : ScaleTop(largest_n_); }

void MapPicture::Add(const Cell& cell)
{
    const size_t at = static_cast<size_t>(cell.row) * grid_.width + cell.col;
    where_[at] = static_cast<std::uint8_t>(WhereItWent(cell));
    iterations_[at] = cell.N;
    largest_n_ = std::max(largest_n_, cell.N);
    ++count_[where_[at]];
}

int MapPicture::LegendScale() const { return std::max(1, grid_.width / legend_width_); }

int MapPicture::Width() const { return std::max(grid_.width, legend_width_ * LegendScale()); }

int MapPicture::Height() const { return grid_.height + LegendHeight() * LegendScale(); }

int MapPicture::LegendHeight() const { return kFooterY + static_cast<int>(footer_.size()) * kLine + kMargin; }

void MapPicture::LayOutFooter()
{
    // The window and the size, then the parameters and the search, each value in the
    // shortest text that reads back exactly. Each group starts a line and
    // fills it; an item that fits no line of the narrowest legend widens it,
    // so that nothing is ever cut off.
    const MapGrid& g = grid_;
    const std::vector<std::vector<std::string>> groups = {
        {"x " + Shortest(g.x[0]) + "," + Shortest(g.x[1]), "y " + Shortest(g.y[0]) + "," + Shortest(g.y[1]),
         Formatted("size %d,%d", g.width, g.height)},
        {"e " + Shortest(g.params.e), "h " + Shortest(g.params.h), "uoo " + Shortest(g.params.Uoo),
         std::string("search ") + SearchName(g.search)},
    };
    legend_width_ = kNarrowest;
    for (const auto& group : groups)
        for (const std::string& item : group)
            legend_width_ = std::max(legend_width_, TextWidth(item) + 2 * kMargin);
    footer_.clear();
    for (const auto& group : groups) {
        std::string line;
        for (const std::string& item : group) {
            const std::string longer = line.empty() ? item : line + "  " + item;
            if (!line.empty() && TextWidth(longer) + 2 * kMargin > legend_width_) {
                footer_.push_back(line);
                line = item;
            } else {
                line = longer;
            }
        }
        footer_.push_back(line);
    }
}

std::vector<LegendText> MapPicture::LegendTexts() const
{
    std::vector<LegendText> texts;
    texts.push_back({"iterations", kMargin, kMargin});
    for (const Tick& t : Ticks(Top(), TopGiven()))
        if (!t.label.empty())
            texts.push_back({t.label, std::max(kRampX - 2, t.x - TextWidth(t.label) / 2), kMargin});
    const std::uint64_t cells = static_cast<std::uint64_t>(grid_.width) * grid_.height;
    for (int k = 0; k < kDestinations; ++k) {
        const int y = kRampsY + k * kRowPitch + 1;
        texts.push_back({DestinationName(static_cast<Destination>(k)), kMargin, y});
        const std::string share = ShareText(count_[static_cast<size_t>(k)], cells);
        texts.push_back({share, kShareX + kShare - static_cast<int>(share.size()) * kAdvance, y});
    }
    for (size_t i = 0; i < footer_.size(); ++i)
        texts.push_back({footer_[i], kMargin, kFooterY + static_cast<int>(i) * kLine});
    return texts;
}

std::vector<std::uint8_t> MapPicture::Legend() const
{
    const int width = legend_width_, height = LegendHeight();
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    Canvas canvas{width, height, rgb};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.Put(x, y, kPaper);
    const Rgb ink = {0, 0, 0};
    for (const Tick& t : Ticks(Top(), TopGiven()))
        for (int y = kRampsY - 2; y < kRampsY; ++y)
            canvas.Put(t.x, y, ink);
    // One ramp per destination: the shades it takes from 1 iteration to the top.
    for (int k = 0; k < kDestinations; ++k) {
        const auto where = static_cast<Destination>(k);
        for (int x = 0; x < kRamp; ++x) {
            const Rgb c = Shade(where, LevelAt((x + 0.5) / kRamp));
            for (int r = 0; r < kRampHeight; ++r)
                canvas.Put(kRampX + x, kRampsY + k * kRowPitch + r, c);
        }
    }
    for (const LegendText& t : LegendTexts())
        canvas.Text(t.x, t.y, t.text, ink);
    return rgb;
}

// What the rows of a picture are made of, for the writer.
struct MapPicture::Rows {
    const MapPicture* picture;
    int width, height, scale, top;
    int enlarge;                       // pixels per cell across and down
    std::vector<std::uint8_t> legend;  // at one font pixel per pixel
    std::vector<Rgb> shades;           // every shade of every destination
    std::vector<std::uint8_t> row;     // the row being written
};

void MapPicture::Fill(const Rows& rows, int y, std::uint8_t* out) const
{
    if (y < grid_.height * rows.enlarge) {
        const size_t first = static_cast<size_t>(y / rows.enlarge) * grid_.width;
        for (int x = 0; x < rows.width; ++x) {
            Rgb c = kPaper;
            if (x < grid_.width * rows.enlarge) {
                const size_t at = first + static_cast<size_t>(x / rows.enlarge);
                c = rows.shades[static_cast<size_t>(where_[at] * kLevels + LevelOf(iterations_[at], rows.top))];
            }
            std::memcpy(out + static_cast<size_t>(x) * 3, c.data(), 3);
        }
        return;
    }
    const int ly = (y - grid_.height) / rows.scale;
    for (int x = 0; x < rows.width; ++x) {
        const int lx = x / rows.scale;
        const std::uint8_t* c =
            lx < legend_width_ ? &rows.legend[(static_cast<size_t>(ly) * legend_width_ + lx) * 3] : kPaper.data();
        std::memcpy(out + static_cast<size_t>(x) * 3, c, 3);
    }
}

bool MapPicture::WritePng(OutputFile* out, std::string* into, Rows* rows, std::string* failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *failure = "libpng cannot start";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (out != nullptr)
        png_set_write_fn(png, out, OnPngWrite, OnPngFlush);
    else
        png_set_write_fn(png, into, AppendPng, OnPngFlush);
    // Rows of a map are runs of one colour and smooth ramps: unfiltered they
    // pack smaller, and in a third of the time, than with the filter libpng
    // would choose row by row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows->width), static_cast<png_uint_32>(rows->height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < rows->height; ++y) {
        rows->picture->Fill(*rows, y, rows->row.data());
        png_write_row(png, rows->row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

namespace {

std::vector<Rgb> EveryShade()
{
    std::vector<Rgb> shades(static_cast<size_t>(kDestinations) * kLevels);
    for (int k = 0; k < kDestinations; ++k)
        for (int level = 0; level < kLevels; ++level)
            shades[static_cast<size_t>(k * kLevels + level)] = Shade(static_cast<Destination>(k), level);
    return shades;
}

}  // namespace

bool MapPicture::RasterPng(int enlarge, std::string& png, std::string& error) const
{
    Rows rows{this, grid_.width * enlarge, grid_.height * enlarge, 1, Top(), enlarge, {}, EveryShade(), {}};
    rows.row.resize(static_cast<size_t>(rows.width) * 3);
    png.clear();
    return WritePng(nullptr, &png, &rows, &error);
}

bool MapPicture::Write(OutputFile& out, std::string& error) const
{
    Rows rows{this, Width(), Height(), LegendScale(), Top(), 1, {}, EveryShade(), {}};
    rows.legend = Legend();
    rows.row.resize(static_cast<size_t>(rows.width) * 3);
    std::string failure;
    if (WritePng(&out, nullptr, &rows, &failure))
        return true;
    // A write that failed has the system's reason; anything else is libpng's own.
    if (!out.Failed(error))
        error = "cannot write " + out.Name() + ": " + failure;
    return false;
}
