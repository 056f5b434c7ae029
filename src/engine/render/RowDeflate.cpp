#include "engine/render/RowDeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <zlib.h>

namespace engine {

namespace {

// Deflate's limits: a copy is 3 to 258 bytes long and reaches back at most 32 KiB.
constexpr std::size_t kShortestCopy = 3;
constexpr std::size_t kLongestCopy = 258;
constexpr std::size_t kFarthestCopy = 32768;

// A code as it goes into the stream: its bits, first bit lowest, and how many there are.
struct Code {
    std::uint32_t bits = 0;
    int count = 0;
};

// Huffman codes are sent highest bit first, into a stream read lowest bit first.
constexpr std::uint32_t reversed(std::uint32_t code, int count) {
    std::uint32_t out = 0;
    for (int i = 0; i < count; ++i) out |= ((code >> i) & 1u) << (count - 1 - i);
    return out;
}

// The fixed code of a literal/length symbol (0-255 a byte, 256 the end, 257-285 a length).
constexpr Code fixedSymbol(int symbol) {
    if (symbol < 144) return {reversed(0x30u + static_cast<std::uint32_t>(symbol), 8), 8};
    if (symbol < 256) return {reversed(0x190u + static_cast<std::uint32_t>(symbol - 144), 9), 9};
    if (symbol < 280) return {reversed(static_cast<std::uint32_t>(symbol - 256), 7), 7};
    return {reversed(0xc0u + static_cast<std::uint32_t>(symbol - 280), 8), 8};
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

constexpr std::array<Code, 256> kLiterals = [] {
    std::array<Code, 256> codes{};
    for (int i = 0; i < 256; ++i) codes[static_cast<std::size_t>(i)] = fixedSymbol(i);
    return codes;
}();

// Each copy length's symbol and extra bits, as one code.
constexpr std::array<Code, kLongestCopy + 1> kLengths = [] {
    std::array<Code, kLongestCopy + 1> codes{};
    for (int length = 3; length <= static_cast<int>(kLongestCopy); ++length) {
        int s = 28;
        while (kLengthBase[static_cast<std::size_t>(s)] > length) --s;
        const Code symbol = fixedSymbol(257 + s);
        const auto extra = static_cast<std::uint32_t>(length - kLengthBase[static_cast<std::size_t>(s)]);
        codes[static_cast<std::size_t>(length)] = {symbol.bits | (extra << symbol.count),
                                                   symbol.count + kLengthExtra[static_cast<std::size_t>(s)]};
    }
    return codes;
}();

// A distance's five-bit code and its extra bits, as one code.
Code distanceCode(std::size_t distance) {
    int s = 29;
    while (kDistanceBase[static_cast<std::size_t>(s)] > static_cast<int>(distance)) --s;
    const int extraBits = s < 4 ? 0 : s / 2 - 1;
    const auto extra =
        static_cast<std::uint32_t>(distance) - static_cast<std::uint32_t>(kDistanceBase[static_cast<std::size_t>(s)]);
    return {reversed(static_cast<std::uint32_t>(s), 5) | (extra << 5), 5 + extraBits};
}

class BitStream {
public:
    explicit BitStream(std::size_t expected) { out_.reserve(expected); }

    // At most 32 bits at a time.
    void put(Code c) {
        pending_ |= static_cast<std::uint64_t>(c.bits) << count_;
        count_ += c.count;
        if (count_ >= 32) {
            for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(pending_ >> (8 * i)));
            pending_ >>= 32;
            count_ -= 32;
        }
    }

    std::vector<std::uint8_t> finish() {
        for (; count_ > 0; count_ -= 8, pending_ >>= 8) out_.push_back(static_cast<std::uint8_t>(pending_));
        return std::move(out_);
    }

private:
    std::vector<std::uint8_t> out_;
    std::uint64_t pending_ = 0;
    int count_ = 0;
};

// How many bytes from `a` on equal those from `b` on, up to `limit`: eight at a time.
std::size_t sameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; n + 8 <= limit; n += 8) {
            std::uint64_t x = 0, y = 0;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y) return n + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
        }
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

std::uint32_t adler(const std::uint8_t* data, std::size_t size) {
    uLong sum = adler32(0, nullptr, 0);
    // zlib counts in uInt; a picture's lines may be more.
    for (std::size_t done = 0; done < size;) {
        const std::size_t part = std::min<std::size_t>(size - done, 1u << 30);
        sum = adler32(sum, data + done, static_cast<uInt>(part));
        done += part;
    }
    return static_cast<std::uint32_t>(sum);
}

}  // namespace

std::vector<std::uint8_t> deflateRows(const std::uint8_t* lines, std::size_t rowBytes, std::size_t rows,
                                      std::size_t pixelBytes) {
    const std::size_t size = (rowBytes + 1) * rows;
    // A line is a copy of the one above only if deflate reaches that far back.
    const std::size_t up = rowBytes + 1 <= kFarthestCopy ? rowBytes + 1 : 0;
    const Code upCode = up ? distanceCode(up) : Code{};
    const Code pixelCode = distanceCode(pixelBytes);

    BitStream out(size / 16 + 64);
    // The zlib header: deflate with a 32 KiB window, no dictionary, check bits.
    out.put({0x78u | (0x01u << 8), 16});
    // One final block in the fixed codes.
    out.put({0b011, 3});
    for (std::size_t i = 0; i < size;) {
        const std::size_t limit = std::min(kLongestCopy, size - i);
        std::size_t length = 0;
        Code distance;
        if (up && i >= up) {
            length = sameBytes(lines + i, lines + i - up, limit);
            distance = upCode;
        }
        if (length < limit && i >= pixelBytes) {
            const std::size_t alongside = sameBytes(lines + i, lines + i - pixelBytes, limit);
            if (alongside > length) {
                length = alongside;
                distance = pixelCode;
            }
        }
        if (length >= kShortestCopy) {
            out.put(kLengths[length]);
            out.put(distance);
            i += length;
        } else {
            out.put(kLiterals[lines[i]]);
            ++i;
        }
    }
    out.put(fixedSymbol(256));
    std::vector<std::uint8_t> stream = out.finish();
    const std::uint32_t sum = adler(lines, size);
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(sum >> shift));
    return stream;
}

}  // namespace engine
