#include "engine/render/PngFile.h"

#include "engine/render/RowDeflate.h"
#include "engine/render/private/SurfacePicture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <SDL.h>
#include <png.h>
#include <zlib.h>

namespace engine {

namespace {

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A PNG chunk: its length, its type, its data and the CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    putU32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    putU32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Four bytes less four others, each byte on its own and wrapping, in one subtraction: the
// high bit of each byte is kept out of the borrow and put back by the xor.
std::uint32_t bytewiseDifference(std::uint32_t a, std::uint32_t b) {
    constexpr std::uint32_t kHigh = 0x80808080u;
    return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
}

const std::uint8_t* sourceRow(const Picture& p, int y, bool bottomRowFirst) {
    const std::size_t source = static_cast<std::size_t>(bottomRowFirst ? p.height - 1 - y : y);
    return p.rgba.data() + source * static_cast<std::size_t>(p.width) * 4;
}

bool opaque(const Picture& p) {
    std::uint8_t all = 255;
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) all &= p.rgba[i];
    return all == 255;
}

// libpng tells of an error through a callback that must not return: it jumps back to readRgba.
[[noreturn]] void pngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

constexpr png_uint_32 kLargestSide = 16384;

// The rows of the file as 8-bit RGBA into `p`; false after a libpng error. Everything that has a
// destructor lives in the caller, so that the jump back from an error skips none.
bool readRgba(png_structp png, png_infop info, std::FILE* f, Picture& p, std::vector<png_bytep>& rows,
              bool bottomRowFirst) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kLargestSide, kLargestSide);
#ifdef PNG_IGNORE_ADLER32
    // Each chunk's CRC already guards the packed bytes; zlib's own sum over the unpacked ones
    // would cost a fifth of the read.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    if (png_get_rowbytes(png, info) != row) png_error(png, "not a picture of 8-bit channels");
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.rgba.resize(row * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = p.rgba.data() + (bottomRowFirst ? height - 1 - y : y) * row;
    png_read_image(png, rows.data());
    return true;
}

// zlib at its fastest: its search makes files that read back fastest (the game's own pictures).
class ZlibPacker {
public:
    ZlibPacker() : out_(1 << 16) {
        ok_ = deflateInit2(&z_, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ZlibPacker() { deflateEnd(&z_); }
    ZlibPacker(const ZlibPacker&) = delete;
    ZlibPacker& operator=(const ZlibPacker&) = delete;

    void add(const std::uint8_t* data, std::size_t size) { ok_ = ok_ && pack(data, size, Z_NO_FLUSH); }
    // The stream, or nothing when zlib failed.
    std::vector<std::uint8_t> finish() {
        ok_ = ok_ && pack(nullptr, 0, Z_FINISH);
        if (!ok_) return {};
        out_.resize(used_);
        return std::move(out_);
    }

private:
    bool pack(const std::uint8_t* data, std::size_t size, int flush) {
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (out_.size() - used_ < 4096) out_.resize(out_.size() * 2);
            z_.next_out = out_.data() + used_;
            z_.avail_out = static_cast<uInt>(out_.size() - used_);
            const int result = deflate(&z_, flush);
            used_ = out_.size() - z_.avail_out;
            if (result == Z_STREAM_END) return true;
            if (result != Z_OK && result != Z_BUF_ERROR) return false;
            if (flush != Z_FINISH && z_.avail_in == 0) return true;
        }
    }

    z_stream z_{};
    std::vector<std::uint8_t> out_;
    std::size_t used_ = 0;
    bool ok_ = false;
};

// Each row as its difference from the row above (the PNG filter "up"), fed to the packer one by
// one, so that the picture is never copied whole. Opaque pictures lose their alpha, a quarter
// less to pack.
std::vector<std::uint8_t> packRows(const Picture& p, bool rgb, bool bottomRowFirst) {
    ZlibPacker packer;
    const std::size_t channels = rgb ? 3 : 4;
    const std::size_t width = static_cast<std::size_t>(p.width), row = width * channels;
    // A byte to spare: each pixel is written four bytes wide, alpha or not.
    std::vector<std::uint8_t> filtered(row + 2);
    filtered[0] = 2;
    const std::vector<std::uint8_t> blank(width * 4, 0);
    const std::uint8_t* above = blank.data();
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* line = sourceRow(p, y, bottomRowFirst);
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t now = 0, before = 0;
            std::memcpy(&now, line + x * 4, 4);
            std::memcpy(&before, above + x * 4, 4);
            const std::uint32_t difference = bytewiseDifference(now, before);
            std::memcpy(filtered.data() + 1 + x * channels, &difference, 4);
        }
        packer.add(filtered.data(), row + 1);
        above = line;
    }
    return packer.finish();
}

// The rows unfiltered, as copies of the row above and of the pixel before (see RowDeflate.h).
std::vector<std::uint8_t> packRuns(const Picture& p, bool rgb, bool bottomRowFirst) {
    const std::size_t channels = rgb ? 3 : 4;
    const std::size_t width = static_cast<std::size_t>(p.width), row = width * channels;
    const auto height = static_cast<std::size_t>(p.height);
    // A byte to spare at the end: each pixel is copied four bytes wide, alpha or not.
    std::vector<std::uint8_t> lines((row + 1) * height + 1);
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* line = sourceRow(p, y, bottomRowFirst);
        std::uint8_t* out = lines.data() + static_cast<std::size_t>(y) * (row + 1);
        *out++ = 0;  // no filter
        if (!rgb) {
            std::memcpy(out, line, row);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) std::memcpy(out + x * 3, line + x * 4, 4);
    }
    return deflateRows(lines.data(), row, height, channels);
}

}  // namespace

bool savePng(const std::filesystem::path& file, const Picture& p, PngPacking packing, bool bottomRowFirst) {
    if (p.width <= 0 || p.height <= 0 ||
        p.rgba.size() < static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
        return false;
    const bool rgb = opaque(p);
    const std::vector<std::uint8_t> packed =
        packing == PngPacking::Runs ? packRuns(p, rgb, bottomRowFirst) : packRows(p, rgb, bottomRowFirst);
    if (packed.empty()) return false;

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    putU32(header, static_cast<std::uint32_t>(p.width));
    putU32(header, static_cast<std::uint32_t>(p.height));
    // 8 bits, RGB or RGBA, deflate, no filter set, no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(rgb ? 2 : 6), 0, 0, 0});
    putChunk(png, "IHDR", header.data(), header.size());
    putChunk(png, "IDAT", packed.data(), packed.size());
    putChunk(png, "IEND", nullptr, 0);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

Picture pictureFromSurface(SDL_Surface* surface) {
    Picture p;
    SDL_Surface* s = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
    if (surface) SDL_FreeSurface(surface);
    if (!s) return p;
    p.width = s->w;
    p.height = s->h;
    p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    SDL_LockSurface(s);
    for (int y = 0; y < p.height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        std::copy(row, row + p.width * 4, p.rgba.begin() + static_cast<std::ptrdiff_t>(y) * p.width * 4);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return p;
}

void flipRows(std::vector<std::uint8_t>& rgba, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> spare(row);
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* top = rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* bottom = rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(spare.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, spare.data(), row);
    }
}

Picture loadPng(const std::filesystem::path& file, std::string* problem, bool bottomRowFirst) {
    std::string message;
    std::FILE* f = std::fopen(file.string().c_str(), "rb");
    if (!f) {
        if (problem) *problem = std::strerror(errno);
        return {};
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    Picture p;
    std::vector<png_bytep> rows;
    const bool ok = info && readRgba(png, info, f, p, rows, bottomRowFirst);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    if (!ok) {
        if (problem) *problem = message.empty() ? "libpng cannot start" : message;
        return {};
    }
    return p;
}

}  // namespace engine
