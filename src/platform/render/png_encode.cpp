/*
 * Turns RGBA pixels into a complete PNG held in memory. Encode picks a band count and
 * EncodeInBands splits the rows, giving band 0 to the calling thread and each other band to a
 * helper thread. CompressBand filters its rows, checksums the filtered bytes and deflates them
 * through its own BitWriter, so threads share only the read-only source pixels. After the joins,
 * the band checksums are combined in row order, and the signature and chunks are written around
 * the concatenated bands.
 */
#include "platform/render/png_encode.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace engine::png {

namespace {

constexpr int kWindow = 32768;  // deflate's farthest match
constexpr int kMinMatch = 3, kMaxMatch = 258;
constexpr int kHashBits = 15;
constexpr int kRowsPerBand = 32;  // fewer rows than this are not worth a thread

// Deflate writes its bits from the least significant end of each byte.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // Fewer than 8 bits stay pending between calls. `value` must have no bits set at or above
  // `count`, or they would be ORed into the bits that follow.
  void Bits(uint32_t value, int count) {
    buffer_ |= uint64_t(value) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_.push_back(static_cast<uint8_t>(buffer_));
      buffer_ >>= 8;
      filled_ -= 8;
    }
  }
  void AlignToByte() {
    if (filled_ > 0) Bits(0, 8 - filled_);
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t buffer_ = 0;
  int filled_ = 0;
};

// Huffman codes go most significant bit first, so each is stored reversed.
constexpr uint32_t Reversed(uint32_t code, int length) {
  uint32_t reversed = 0;
  // For example 0x30 at length 8, 00110000, becomes 00001100.
  for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
  return reversed;
}

struct FixedCode {
  uint16_t bits = 0;
  uint8_t length = 0;
};

// The fixed literal/length codes, 0..287.
constexpr std::array<FixedCode, 288> kLiteralCodes = [] {
  std::array<FixedCode, 288> codes{};
  for (uint32_t v = 0; v < 288; ++v) {
    // Examples: 65 gets 0x71 in 8 bits, 144 gets 0x190 in 9 bits, and 256, the end of block, gets
    // 0 in 7 bits.
    const auto [code, length] = v < 144   ? std::pair{0x30 + v, 8}
                                : v < 256 ? std::pair{0x190 + v - 144, 9}
                                : v < 280 ? std::pair{v - 256, 7}
                                          : std::pair{0xC0 + v - 280, 8};
    codes[v] = {static_cast<uint16_t>(Reversed(code, length)), static_cast<uint8_t>(length)};
  }
  return codes;
}();

void Literal(BitWriter& w, int value) {
  const FixedCode& c = kLiteralCodes[size_t(value)];
  w.Bits(c.bits, c.length);
}

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Picks the last table entry not above each value and sends the remainder as extra bits. Length 20
// gives base 19, so symbol 269 and remainder 1 in 2 bits; distance 100 gives base 97, so code 13
// and remainder 3 in 5 bits.
void Match(BitWriter& w, int length, int distance) {
  int l = 0;
  while (l + 1 < int(kLengthBase.size()) && kLengthBase[l + 1] <= length) ++l;
  Literal(w, 257 + l);
  if (kLengthExtra[l]) w.Bits(uint32_t(length - kLengthBase[l]), kLengthExtra[l]);
  int d = 0;
  while (d + 1 < int(kDistanceBase.size()) && kDistanceBase[d + 1] <= distance) ++d;
  // Only the code is reversed; the extra bits are a plain number and go least significant bit
  // first.
  w.Bits(Reversed(uint32_t(d), 5), 5);
  if (kDistanceExtra[d]) w.Bits(uint32_t(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Ties must resolve in the order a, b, c, as a PNG reader does, or the pixels decode
  // differently. With a=10, b=20, c=12, p is 18 and b is nearest.
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

struct Band {
  int firstRow = 0, rows = 0;
  std::vector<uint8_t> deflated;
  uint32_t adler = 1;
  size_t rawBytes = 0;
};

uint32_t Adler32(const std::vector<uint8_t>& bytes) {
  constexpr uint32_t kBase = 65521;
  uint32_t a = 1, b = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t end = std::min(bytes.size(), i + 5552);  // no overflow before the modulo
    for (; i < end; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= kBase;
    b %= kBase;
  }
  return b << 16 | a;
}

// The Adler-32 of two pieces joined, from theirs and the second's length
// (as zlib's adler32_combine).
uint32_t CombineAdler(uint32_t first, uint32_t second, size_t secondLength) {
  constexpr uint32_t kBase = 65521;
  const uint32_t rem = static_cast<uint32_t>(secondLength % kBase);
  uint32_t sum1 = first & 0xFFFF;
  // Each byte of the second piece adds the first piece's low sum, less the initial 1, to the high
  // sum once more. The kBase terms below keep the unsigned subtractions from wrapping.
  uint32_t sum2 = static_cast<uint32_t>((uint64_t(rem) * sum1) % kBase);
  sum1 += (second & 0xFFFF) + kBase - 1;
  sum2 += (first >> 16) + (second >> 16) + kBase - rem;
  if (sum1 >= kBase) sum1 -= kBase;
  if (sum1 >= kBase) sum1 -= kBase;
  if (sum2 >= 2 * kBase) sum2 -= 2 * kBase;
  if (sum2 >= kBase) sum2 -= kBase;
  return sum2 << 16 | sum1;
}

// Filters the band's rows and deflates them in blocks that are not the
// last, ending on a byte; the last band ends the stream.
void CompressBand(const uint8_t* rgba, int width, Band& band, bool last) {
  const size_t stride = size_t(width) * 4;
  std::vector<uint8_t> raw(size_t(band.rows) * (stride + 1));
  for (int r = 0; r < band.rows; ++r) {
    const int y = band.firstRow + r;
    const uint8_t* row = rgba + size_t(y) * stride;
    // The row above comes from the source image even when it belongs to another band, so the
    // filtered bytes do not depend on how the rows are split.
    const uint8_t* above = y > 0 ? row - stride : nullptr;
    uint8_t* out = &raw[size_t(r) * (stride + 1)];
    *out++ = 4;  // Paeth
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= 4 ? row[i - 4] : 0;
      const int b = above ? above[i] : 0;
      const int c = above && i >= 4 ? above[i - 4] : 0;
      // The difference wraps modulo 256: 5 - 250 is stored as 11, and a reader's addition wraps
      // back to 5.
      out[i] = static_cast<uint8_t>(row[i] - Paeth(a, b, c));
    }
  }
  band.rawBytes = raw.size();
  band.adler = Adler32(raw);

  BitWriter w(band.deflated);
  w.Bits(last ? 1 : 0, 1);  // the final block?
  w.Bits(1, 2);             // fixed codes
  // Maps a hash to the latest position that had it, -1 for none. It starts empty in each band, so
  // matches never reach into another band.
  std::vector<int32_t> head(size_t(1) << kHashBits, -1);
  const int n = static_cast<int>(raw.size());
  const auto hash = [&](int i) {
    // Reads three bytes, so callers must ensure i + kMinMatch <= n.
    const uint32_t v = uint32_t(raw[size_t(i)]) | uint32_t(raw[size_t(i) + 1]) << 8 |
                       uint32_t(raw[size_t(i) + 2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  int i = 0;
  while (i < n) {
    int length = 0, distance = 0;
    if (i + kMinMatch <= n) {
      const uint32_t h = hash(i);
      const int candidate = head[h];
      head[h] = i;
      if (candidate >= 0 && i - candidate <= kWindow) {
        // The two ranges may overlap: a run of equal bytes matches at distance 1, and a reader
        // copies the bytes as it produces them.
        const int limit = std::min(kMaxMatch, n - i);
        const uint8_t* from = &raw[size_t(candidate)];
        const uint8_t* here = &raw[size_t(i)];
        while (length < limit && from[length] == here[length]) ++length;
        distance = i - candidate;
      }
    }
    // A hash collision can leave fewer than three equal bytes, which have no length code, so a
    // literal is sent.
    if (length >= kMinMatch) {
      Match(w, length, distance);
      // Positions inside the match are entered too, so later data can match from them.
      for (int k = i + 1; k < i + length && k + kMinMatch <= n; ++k) head[hash(k)] = k;
      i += length;
    } else {
      Literal(w, raw[size_t(i)]);
      ++i;
    }
  }
  Literal(w, 256);  // end of block
  if (!last) {
    // An empty stored block: the next band starts on a byte.
    w.Bits(0, 3);
    w.AlignToByte();
    // A stored block's length and its complement, which must start on a byte, hence the alignment
    // before them.
    w.Bits(0x0000, 16);
    w.Bits(0xFFFF, 16);
  }
  w.AlignToByte();
}

constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}();

// Most significant byte first, as PNG and the zlib checksum need: 13 is written as 00 00 00 0D.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 3; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// Appends a chunk: its length, type and data, and the CRC of type and data.
template <class WriteData>
void Chunk(std::vector<uint8_t>& out, const char* type, size_t length, const WriteData& data) {
  // Written before `data` runs, so `length` must equal the number of bytes `data` appends.
  Put32(out, static_cast<uint32_t>(length));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  data(out);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = start; i < out.size(); ++i) crc = kCrcTable[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
  Put32(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

std::vector<uint8_t> EncodeInBands(const uint8_t* rgba, int width, int height, int bandCount) {
  // A band's positions are ints: no band holds more than 1 GB of rows.
  const size_t rowBytes = size_t(width) * 4 + 1;
  const int rowsPerBandAtMost = int(std::max<size_t>(1, (size_t(1) << 30) / rowBytes));
  bandCount = std::max(bandCount, (height + rowsPerBandAtMost - 1) / rowsPerBandAtMost);
  // At most one band per row, so no band is empty unless the image has no rows.
  bandCount = std::clamp(bandCount, 1, std::max(1, height));
  std::vector<Band> bands(static_cast<size_t>(bandCount));
  for (int b = 0; b < bandCount; ++b) {
    // Each band ends where the next begins: 10 rows in 3 bands gives 3, 3 and 4. The 64-bit
    // product avoids overflow.
    bands[size_t(b)].firstRow = int(int64_t(height) * b / bandCount);
    bands[size_t(b)].rows = int(int64_t(height) * (b + 1) / bandCount) - bands[size_t(b)].firstRow;
  }
  {
    std::vector<std::thread> helpers;
    for (int b = 1; b < bandCount; ++b) {
      helpers.emplace_back(
          [&, b] { CompressBand(rgba, width, bands[size_t(b)], b == bandCount - 1); });
    }
    CompressBand(rgba, width, bands[0], bandCount == 1);
    for (std::thread& helper : helpers) helper.join();
  }
  uint32_t adler = bands[0].adler;
  size_t deflated = 0;
  for (size_t b = 0; b < bands.size(); ++b) {
    if (b > 0) adler = CombineAdler(adler, bands[b].adler, bands[b].rawBytes);
    deflated += bands[b].deflated.size();
  }

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature, chunk framing, header data and zlib wrapper come to 63 bytes, so the appends do not
  // reallocate.
  out.reserve(deflated + 64);
  Chunk(out, "IHDR", 13, [&](std::vector<uint8_t>& o) {
    Put32(o, static_cast<uint32_t>(width));
    Put32(o, static_cast<uint32_t>(height));
    o.insert(o.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  });
  Chunk(out, "IDAT", 2 + deflated + 4, [&](std::vector<uint8_t>& o) {
    o.insert(o.end(), {0x78, 0x01});  // deflate, 32 KB window, fastest
    for (const Band& band : bands) o.insert(o.end(), band.deflated.begin(), band.deflated.end());
    Put32(o, adler);
  });
  Chunk(out, "IEND", 0, [](std::vector<uint8_t>&) {});
  return out;
}

std::vector<uint8_t> Encode(const uint8_t* rgba, int width, int height) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  const int threads = 1;
#else
  // hardware_concurrency may return 0 when unknown, so at least 1 is used.
  const int threads =
      static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
#endif
  // 100 rows give at most 3 bands; under 64 rows, everything runs on the calling thread.
  return EncodeInBands(rgba, width, height, std::min(threads, std::max(1, height / kRowsPerBand)));
}

}  // namespace engine::png
