#include "engine/render/PngFile.h"

#include "engine/render/SurfacePicture.h"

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

// zlib at its fastest: a third bigger than its best, in a fraction of the time, and the files
// read back faster than those of its better levels.
class ZlibPacker {
public:
    ZlibPacker() : out_(1 << 16) { ok_ = deflateInit(&z_, Z_BEST_SPEED) == Z_OK; }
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

// A zlib stream of one deflate block in the fixed codes, each byte a literal or, where it repeats
// the byte before it three times or more, a run: a copy at distance one. A frame's rows less the
// rows above are mostly runs of zeros; packed so, a screenshot takes half the time zlib at its
// fastest does, for a file about twice as big, which reads back more slowly.
class RunPacker {
public:
    RunPacker() : out_(1 << 16) {
        out_[0] = 0x78;  // deflate with a 32 KB window; the check bits make 0x7801 a multiple of 31
        out_[1] = 0x01;
        at_ = 2;
        put(3, 3);  // the last block, in the fixed codes
    }

    void add(const std::uint8_t* data, std::size_t size) {
        adler_ = adler32(adler_, data, static_cast<uInt>(size));
        const Codes& codes = fixedCodes();
        for (std::size_t i = 0; i < size;) {
            const std::uint8_t b = data[i];
            if (b == last_) {
                const std::size_t end = std::min(size, i + kLongestRun);
                std::size_t j = i + 1;
                while (j < end && data[j] == b) ++j;
                if (j - i >= 3) {
                    put(codes.run[j - i].bits, codes.run[j - i].length);
                    i = j;
                    continue;
                }
            }
            put(codes.literal[b].bits, codes.literal[b].length);
            last_ = b;
            ++i;
        }
    }

    std::vector<std::uint8_t> finish() {
        put(fixedCodes().endOfBlock.bits, fixedCodes().endOfBlock.length);
        while (pending_ > 0) {
            room(1);
            out_[at_++] = static_cast<std::uint8_t>(bits_);
            bits_ >>= 8;
            pending_ = std::max(0, pending_ - 8);
        }
        room(4);
        for (int shift = 24; shift >= 0; shift -= 8) out_[at_++] = static_cast<std::uint8_t>(adler_ >> shift);
        out_.resize(at_);
        return std::move(out_);
    }

private:
    static constexpr std::size_t kLongestRun = 258;
    struct Code {
        std::uint32_t bits = 0;  // in the order they go out, first bit lowest
        int length = 0;
    };
    struct Codes {
        std::array<Code, 256> literal;
        std::array<Code, kLongestRun + 1> run;  // by length: the length's code, its extra bits, distance one
        Code endOfBlock;
    };

    // Deflate sends a code's highest bit first, into a stream filled from each byte's lowest bit.
    static Code fixedCode(int symbol) {
        const auto reversed = [](std::uint32_t v, int n) {
            std::uint32_t r = 0;
            for (int i = 0; i < n; ++i, v >>= 1) r = (r << 1) | (v & 1);
            return Code{r, n};
        };
        if (symbol < 144) return reversed(0x30 + static_cast<std::uint32_t>(symbol), 8);
        if (symbol < 256) return reversed(0x190 + static_cast<std::uint32_t>(symbol - 144), 9);
        if (symbol < 280) return reversed(static_cast<std::uint32_t>(symbol - 256), 7);
        return reversed(0xC0 + static_cast<std::uint32_t>(symbol - 280), 8);
    }

    static const Codes& fixedCodes() {
        static const Codes codes = [] {
            Codes c;
            for (int b = 0; b < 256; ++b) c.literal[static_cast<std::size_t>(b)] = fixedCode(b);
            c.endOfBlock = fixedCode(256);
            // Lengths 3 to 258 as codes 257 to 285: the first length of each and its extra bits.
            constexpr int kFirst[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
            constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
            for (int length = 3; length <= static_cast<int>(kLongestRun); ++length) {
                int k = 28;
                while (kFirst[k] > length) --k;
                const Code code = fixedCode(257 + k);
                // Then distance one: code 0, five zero bits.
                const std::uint32_t extra = static_cast<std::uint32_t>(length - kFirst[k]);
                c.run[static_cast<std::size_t>(length)] = {code.bits | extra << code.length,
                                                           code.length + kExtra[k] + 5};
            }
            return c;
        }();
        return codes;
    }

    void room(std::size_t bytes) {
        if (out_.size() < at_ + bytes) out_.resize(out_.size() * 2 + bytes);
    }

    void put(std::uint32_t bits, int length) {
        bits_ |= static_cast<std::uint64_t>(bits) << pending_;
        pending_ += length;
        if (pending_ < 32) return;
        room(4);
        for (int k = 0; k < 4; ++k, bits_ >>= 8) out_[at_++] = static_cast<std::uint8_t>(bits_);
        pending_ -= 32;
    }

    std::vector<std::uint8_t> out_;
    std::size_t at_ = 0;
    std::uint64_t bits_ = 0;
    int pending_ = 0;
    uLong adler_ = adler32(0, nullptr, 0);
    int last_ = -1;  // the last byte sent, which a run repeats
};

// Each row as its difference from the row above (the PNG filter "up"), fed to the packer one by
// one, so that the picture is never copied whole. Opaque pictures lose their alpha, a quarter
// less to pack.
template <class Packer>
std::vector<std::uint8_t> packRows(const Picture& p, bool rgb, bool bottomRowFirst) {
    Packer packer;
    const std::size_t channels = rgb ? 3 : 4;
    const std::size_t width = static_cast<std::size_t>(p.width), row = width * channels;
    // A byte to spare: each pixel is written four bytes wide, alpha or not.
    std::vector<std::uint8_t> filtered(row + 2);
    filtered[0] = 2;
    const std::vector<std::uint8_t> blank(width * 4, 0);
    const std::uint8_t* above = blank.data();
    for (int y = 0; y < p.height; ++y) {
        const std::size_t source = static_cast<std::size_t>(bottomRowFirst ? p.height - 1 - y : y);
        const std::uint8_t* line = p.rgba.data() + source * width * 4;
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

}  // namespace

bool savePng(const std::filesystem::path& file, const Picture& p, PngPacking packing, bool bottomRowFirst) {
    if (p.width <= 0 || p.height <= 0 ||
        p.rgba.size() < static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
        return false;
    const bool rgb = opaque(p);
    const std::vector<std::uint8_t> packed = packing == PngPacking::Runs ? packRows<RunPacker>(p, rgb, bottomRowFirst)
                                                                         : packRows<ZlibPacker>(p, rgb, bottomRowFirst);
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
