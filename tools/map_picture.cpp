// descent-map: the picture of the map, a pixel for each cell over its legend, written as PNG.
#include "map_picture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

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

MapPicture::MapPicture(const MapGrid& grid, int iterations)
    : grid_(grid),
      destinations_(grid),
      where_(static_cast<size_t>(grid.width) * grid.height),
      iterations_(static_cast<size_t>(grid.width) * grid.height),
      iterations_top_(iterations)
{
}

int MapPicture::Top() const { return iterations_top_ > 0 ? iterations_top_ : ScaleTop(largest_n_); }

void MapPicture::Add(const Cell& cell)
{
    const size_t at = static_cast<size_t>(cell.row) * grid_.width + cell.col;
    const int where = destinations_.Take(cell);
    where_[at] = static_cast<std::uint16_t>(where);
    iterations_[at] = cell.N;
    largest_n_ = std::max(largest_n_, cell.N);
    if (count_.size() <= static_cast<size_t>(where))
        count_.resize(static_cast<size_t>(where) + 1);
    ++count_[static_cast<size_t>(where)];
}

int MapPicture::LegendScale(const LegendPlan& plan) const { return std::max(1, grid_.width / plan.width); }

int MapPicture::LegendWidth() const { return PlanLegend().width; }

int MapPicture::LegendHeight() const { return PlanLegend().height; }

int MapPicture::Width() const
{
    const LegendPlan plan = PlanLegend();
    return std::max(grid_.width, plan.width * LegendScale(plan));
}

int MapPicture::Height() const
{
    const LegendPlan plan = PlanLegend();
    return grid_.height + plan.height * LegendScale(plan);
}

// What the rows of a picture are made of, for the writer.
struct MapPicture::Rows {
    const MapPicture* picture;
    int width, height, scale, top;
    int map_height;                    // pixels down the map, above the legend
    int legend_width;                  // in font pixels
    std::vector<int> cols;             // the column of cells under each pixel across the map
    std::vector<std::uint8_t> legend;  // at one font pixel per pixel
    std::vector<std::uint8_t> row_of;  // the legend's row of each destination
    std::vector<Rgb> shades;           // every shade of the hue of every row
    std::vector<std::uint8_t> row;     // the row being written
};

void MapPicture::Fill(const Rows& rows, int y, std::uint8_t* out) const
{
    if (y < rows.map_height) {
        const size_t first = static_cast<size_t>(CellUnder(y, rows.map_height, grid_.height)) * grid_.width;
        const int across = static_cast<int>(rows.cols.size());
        for (int x = 0; x < rows.width; ++x) {
            Rgb c = kPaper;
            if (x < across) {
                const size_t at = first + static_cast<size_t>(rows.cols[static_cast<size_t>(x)]);
                const int row = rows.row_of[where_[at]];
                c = rows.shades[static_cast<size_t>(row * kLevels + LevelOf(iterations_[at], rows.top))];
            }
            std::memcpy(out + static_cast<size_t>(x) * 3, c.data(), 3);
        }
        return;
    }
    const int ly = (y - rows.map_height) / rows.scale;
    for (int x = 0; x < rows.width; ++x) {
        const int lx = x / rows.scale;
        const std::uint8_t* c = lx < rows.legend_width
                                    ? &rows.legend[(static_cast<size_t>(ly) * rows.legend_width + lx) * 3]
                                    : kPaper.data();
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

// The cells under each of pixels pixels across cells cells.
std::vector<int> CellsUnder(int pixels, int cells)
{
    std::vector<int> out(static_cast<size_t>(pixels));
    for (int p = 0; p < pixels; ++p)
        out[static_cast<size_t>(p)] = CellUnder(p, pixels, cells);
    return out;
}

// Every shade of the hue of every row of the legend.
std::vector<Rgb> EveryShade(const HueRows& hues)
{
    std::vector<Rgb> shades(hues.rows.size() * kLevels);
    for (size_t k = 0; k < hues.rows.size(); ++k)
        for (int level = 0; level < kLevels; ++level)
            shades[k * kLevels + static_cast<size_t>(level)] = ShadeOf(hues.rows[k].hue, level);
    return shades;
}

}  // namespace

int CellUnder(int pixel, int pixels, int cells)
{
    return static_cast<int>((2 * static_cast<std::int64_t>(pixel) + 1) * cells /
                            (2 * static_cast<std::int64_t>(pixels)));
}

bool MapPicture::RasterPng(int width, int height, std::string& png, std::string& error) const
{
    const HueRows hues = Hues();
    Rows rows{this, width,       height,           1, Top(), height, 0, CellsUnder(width, grid_.width),
              {},   hues.row_of, EveryShade(hues), {}};
    rows.row.resize(static_cast<size_t>(rows.width) * 3);
    png.clear();
    return WritePng(nullptr, &png, &rows, &error);
}

bool MapPicture::Write(OutputFile& out, std::string& error) const
{
    // A pixel for each cell.
    const LegendPlan plan = PlanLegend();
    const int scale = LegendScale(plan);
    Rows rows{this,
              std::max(grid_.width, plan.width * scale),
              grid_.height + plan.height * scale,
              scale,
              Top(),
              grid_.height,
              plan.width,
              CellsUnder(grid_.width, grid_.width),
              Legend(plan),
              plan.hues.row_of,
              EveryShade(plan.hues),
              {}};
    rows.row.resize(static_cast<size_t>(rows.width) * 3);
    std::string failure;
    if (WritePng(&out, nullptr, &rows, &failure))
        return true;
    // A write that failed has the system's reason; anything else is libpng's own.
    if (!out.Failed(error))
        error = "cannot write " + out.Name() + ": " + failure;
    return false;
}
