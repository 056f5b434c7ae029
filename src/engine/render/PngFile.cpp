#include "engine/render/PngFile.h"

#include "engine/render/SurfacePicture.h"

#include <algorithm>
#include <array>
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

bool opaque(const Picture& p) {
    std::uint8_t all = 255;
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) all &= p.rgba[i];
    return all == 255;
}

}  // namespace

// Each row as its difference from the row above, and zlib at its fastest: a 1280 x 720
// screenshot is written in a fraction of the time the best compression takes, for a file a
// third bigger. An opaque picture (every screenshot) is written without its alpha, a quarter
// less to pack. The rows go to zlib one by one, so that the picture is never copied whole.
bool savePng(const std::filesystem::path& file, const Picture& p, bool bottomRowFirst) {
    if (p.width <= 0 || p.height <= 0 || p.rgba.size() < static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
        return false;
    const bool rgb = opaque(p);
    const std::size_t channels = rgb ? 3 : 4;
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    std::vector<std::uint8_t> packed(1 << 16);
    std::size_t used = 0;
    auto pack = [&](const std::uint8_t* data, std::size_t size, int flush) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (packed.size() - used < 4096) packed.resize(packed.size() * 2);
            z.next_out = packed.data() + used;
            z.avail_out = static_cast<uInt>(packed.size() - used);
            const int result = deflate(&z, flush);
            used = packed.size() - z.avail_out;
            if (result == Z_STREAM_END) return true;
            if (result != Z_OK && result != Z_BUF_ERROR) return false;
            if (flush != Z_FINISH && z.avail_in == 0) return true;
        }
    };
    const std::size_t width = static_cast<std::size_t>(p.width), row = width * channels;
    // A byte to spare: each pixel is written four bytes wide, alpha or not.
    std::vector<std::uint8_t> filtered(row + 2);
    filtered[0] = 2;  // the PNG filter "up"
    const std::vector<std::uint8_t> blank(width * 4, 0);
    const std::uint8_t* above = blank.data();
    bool ok = true;
    for (int y = 0; y < p.height && ok; ++y) {
        const std::size_t source = static_cast<std::size_t>(bottomRowFirst ? p.height - 1 - y : y);
        const std::uint8_t* line = p.rgba.data() + source * width * 4;
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t now = 0, before = 0;
            std::memcpy(&now, line + x * 4, 4);
            std::memcpy(&before, above + x * 4, 4);
            const std::uint32_t difference = bytewiseDifference(now, before);
            std::memcpy(filtered.data() + 1 + x * channels, &difference, 4);
        }
        ok = pack(filtered.data(), row + 1, Z_NO_FLUSH);
        above = line;
    }
    ok = ok && pack(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    if (!ok) return false;

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    putU32(header, static_cast<std::uint32_t>(p.width));
    putU32(header, static_cast<std::uint32_t>(p.height));
    // 8 bits, RGB or RGBA, deflate, no filter set, no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(rgb ? 2 : 6), 0, 0, 0});
    putChunk(png, "IHDR", header.data(), header.size());
    putChunk(png, "IDAT", packed.data(), used);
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
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.string().c_str())) {
        if (problem) *problem = image.message;
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    // A negative stride has libpng write the rows from the bottom up.
    const png_int_32 stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), bottomRowFirst ? -stride : stride, nullptr)) {
        if (problem) *problem = image.message;
        png_image_free(&image);
        return {};
    }
    return p;
}

}  // namespace engine
