// The PNG encoder behind WritePng: 8-bit RGBA, the Paeth filter on every
// row, and a fast deflate (fixed codes, one match probe a byte). The rows
// are cut into bands compressed on several threads where there are
// threads; each band ends on a byte (an empty stored block), so the bands
// join into one zlib stream that any PNG reader takes.
#pragma once

#include <cstdint>
#include <vector>

namespace engine::png {

/// The PNG file of `rgba` (width x height pixels, top row first, four
/// bytes a pixel). The caller has checked that the sizes match.
std::vector<uint8_t> Encode(const uint8_t* rgba, int width, int height);

/// Encode with a given number of bands (1 or more), for tests: the same
/// pixels must come back whatever the number.
std::vector<uint8_t> EncodeInBands(const uint8_t* rgba, int width, int height, int bands);

}  // namespace engine::png
