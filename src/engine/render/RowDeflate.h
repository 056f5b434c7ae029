#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// A zlib stream of a picture's PNG lines (`rows` lines, each a filter byte and `rowBytes`
// bytes) in which every byte is a copy of the line above, a copy of the pixel before, or
// itself, in deflate's fixed codes. There is no search and no code table to build, so a
// screenshot, mostly lines like the one above and runs of one colour, packs about as fast as
// its bytes can be compared, in a file about as small as zlib's fastest run-length packing.
std::vector<std::uint8_t> deflateRows(const std::uint8_t* lines, std::size_t rowBytes, std::size_t rows,
                                      std::size_t pixelBytes);

}  // namespace engine
