/*
 * Writes pictures as PNG and reads them back, to show that the pixels survive and that the folder
 * holds what it should afterwards. A rendered frame or a hand-made pixel array goes through the
 * context, the file writer or the encoder, and stb_image decodes the result for a byte by byte
 * comparison. The encoder's output is also walked chunk by chunk with checksums computed here,
 * apart from the code under test. The file tests work in a scratch folder and count its entries to
 * catch leftovers.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gl_fixture.h"
#include "platform/render/png_encode.h"
#include "platform/render/render.h"
#include "support/scratch_dir.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::GlTest;

TEST_F(GlTest, SavedPngDecodesToTheFramesPixels) {
  AddCamera({0, 1, -5}, {0, 0, 0});
  AddLight();
  AddMesh(PrimitiveMesh::Sphere, {0, 0, 0}, Color{0.9f, 0.6f, 0.1f, 1});
  scene.Module<Overlay>().DrawText("42", {10, 60}, 40, Color{0, 0, 0, 1});
  context->RenderFrame(*renderer, scene);
  Image frame = context->ReadPixels();

  test_support::ScratchDir dir{"render"};
  const std::string file = (dir / "frame.png").string();
  std::string error;
  ASSERT_TRUE(context->SavePng(file, error)) << error;
  EXPECT_FALSE(fs::exists(file + ".tmp"));

  int w = 0, h = 0, channels = 0;
  // Asking for four channels gives the decoded data the layout of frame.rgba, so the two can be
  // compared byte by byte.
  unsigned char* decoded = stbi_load(file.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, frame.width);
  EXPECT_EQ(h, frame.height);
  EXPECT_TRUE(std::equal(frame.rgba.begin(), frame.rgba.end(), decoded));
  // Row order: the PNG's first row is the top of the screen.
  Rgba8 topLeft = frame.At(0, frame.height - 1);
  // At counts rows from the bottom, so the top-left pixel has y = height - 1, while the decoded
  // bytes begin with it.
  EXPECT_EQ((Rgba8{decoded[0], decoded[1], decoded[2], decoded[3]}), topLeft);
  stbi_image_free(decoded);
}

TEST(WritePng, FailuresNameThePathAndLeaveNothingBehind) {
  test_support::ScratchDir dir{"render"};
  Image image{2, 2, std::vector<uint8_t>(16, 200)};
  std::string error;
  const std::string missingFolder = (dir / "no" / "such" / "shot.png").string();
  EXPECT_FALSE(WritePng(image, missingFolder, error));
  EXPECT_NE(error.find(missingFolder), std::string::npos) << error;

  const std::string target = (dir / "shot.png").string();
  // A 4 x 4 picture needs 64 bytes; with 10 the write must fail and create no file.
  Image broken{4, 4, std::vector<uint8_t>(10)};
  EXPECT_FALSE(WritePng(broken, target, error));
  EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(target));

  // An older picture survives a failed write and is replaced by a good one.
  { std::ofstream(target) << "old"; }
  EXPECT_FALSE(WritePng(broken, target, error));
  // "old" is three bytes long, so this size shows that the refused write did not truncate or
  // replace the file.
  EXPECT_EQ(fs::file_size(target), 3u);
  EXPECT_TRUE(WritePng(image, target, error)) << error;
  EXPECT_GT(fs::file_size(target), 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A picture never replaces what is not an ordinary file at its path.
TEST(WritePng, WritesIntoAFifoOrThroughALinkAndReplacesNeither) {
  test_support::ScratchDir dir{"render"};
  Image image{2, 2, std::vector<uint8_t>(16, 200)};
  std::string error;

  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open for reading first, so the writer's open does not wait; a small
  // picture fits in the pipe.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(WritePng(image, fifo, error)) << error;
  char buffer[4096];
  // The read end stayed open during the write, so the bytes are still waiting in the pipe.
  const ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  const std::string received(buffer, got > 0 ? size_t(got) : 0);
  EXPECT_TRUE(fs::is_fifo(fifo));
  // A PNG starts with the byte 0x89 and then these letters, hence the offset of 1.
  EXPECT_EQ(received.substr(1, 3), "PNG");

  const fs::path real = dir / "real.png", link = dir / "link.png";
  { std::ofstream(real) << "old"; }
  fs::create_symlink(real, link);
  EXPECT_TRUE(WritePng(image, link.string(), error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  // The link is still a link and its target has grown past "old": the write went through it.
  EXPECT_GT(fs::file_size(real), 3u);

  fs::create_directories(dir / "folder");
  fs::create_symlink(dir / "nothing", dir / "dangling.png");
  for (const char* refused : {"folder", "dangling.png"}) {
    EXPECT_FALSE(WritePng(image, (dir / refused).string(), error)) << refused;
    EXPECT_NE(error.find(refused), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.png"));
  EXPECT_FALSE(fs::exists(dir / "nothing"));
  // The five are pipe, real.png, link.png, folder and dangling.png.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5)
      << "no temporary file is left behind";
}

// CRC-32 as PNG uses it, one bit at a time from the low end: the register starts as all ones and
// is inverted at the end. Slow, but it shares no table or code with the encoder.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Reads a big-endian number: 0, 0, 1, 2 gives 258. The casts come before the shifts because a byte
// of 128 or more, promoted to int, would not fit when shifted by 24.
uint32_t Big32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A reader that checks less would take a file that a browser refuses: every
// chunk's CRC and the zlib stream's Adler-32 are checked here too.
void ExpectSoundChunks(const std::vector<uint8_t>& png, const std::string& name) {
  // The 8-byte signature comes before the first chunk.
  size_t at = 8;
  std::vector<char> idat;
  // A chunk is 12 bytes plus its data: length, type and CRC take four each.
  while (at + 12 <= png.size()) {
    const uint32_t length = Big32(&png[at]);
    ASSERT_LE(at + 12 + length, png.size()) << name;
    // The CRC covers the type and the data but not the length, so it starts at at + 4 and runs
    // over 4 + length bytes.
    EXPECT_EQ(Crc32(&png[at + 4], 4 + length), Big32(&png[at + 8 + length])) << name;
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
      idat.insert(idat.end(), &png[at + 8], &png[at + 8] + length);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << name;
  // Two bytes of zlib header and four of Adler-32 make 6, so a stream with any deflate data is
  // longer.
  ASSERT_GT(idat.size(), 6u) << name;
  int rawLength = 0;
  char* raw = stbi_zlib_decode_malloc(idat.data(), int(idat.size()), &rawLength);
  ASSERT_TRUE(raw) << name;
  // Adler-32: a is 1 plus the sum of the bytes, b the sum of the successive values of a. The
  // single byte 97 gives a = 98 and b = 98.
  uint32_t a = 1, b = 0;
  for (int i = 0; i < rawLength; ++i) {
    a = (a + static_cast<uint8_t>(raw[i])) % 65521;
    b = (b + a) % 65521;
  }
  STBI_FREE(raw);
  EXPECT_EQ(b << 16 | a, Big32(reinterpret_cast<const uint8_t*>(&idat[idat.size() - 4]))) << name;
}

TEST(PngEncode, ThePixelsComeBackWhateverTheNumberOfBands) {
  // An odd width; flat rows, gradients, noise and a repeated pattern, so the
  // literals, the short and the long matches all appear.
  const int width = 77, height = 61;
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
      // Advances for each pixel, including rows that do not use it; unsigned overflow wraps, so
      // the picture is the same in each run.
      noise = noise * 1664525u + 1013904223u;
      if (y < 15) {
        p[0] = 90, p[1] = 160, p[2] = 230, p[3] = 255;
      } else if (y < 30) {
        p[0] = uint8_t(x * 3), p[1] = uint8_t(y * 4), p[2] = uint8_t(x + y), p[3] = 255;
      } else if (y < 45) {
        for (int c = 0; c < 4; ++c) p[c] = uint8_t(noise >> (8 * c));
      } else {
        // Repeats every 5 pixels, that is every 20 bytes.
        for (int c = 0; c < 4; ++c) p[c] = uint8_t((x % 5) * 40 + c);
      }
    }
  }
  // 61 rows do not divide evenly by 2, 3 or 7; the last two counts give one band per row and more
  // bands than rows.
  for (int bands : {1, 2, 3, 7, height, height + 10}) {
    const std::string name = std::to_string(bands) + " bands";
    const std::vector<uint8_t> png = png::EncodeInBands(rgba.data(), width, height, bands);
    ExpectSoundChunks(png, name);
    int w = 0, h = 0, channels = 0;
    unsigned char* decoded =
        stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &channels, 4);
    ASSERT_TRUE(decoded) << name << ": " << stbi_failure_reason();
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), decoded)) << name;
    stbi_image_free(decoded);
  }
  // A flat picture compresses to a small part of its pixels.
  std::vector<uint8_t> flat(size_t(540) * 960 * 4, 200);
  // 540 x 960 x 4 is 2,073,600 bytes, so the limit is 41,472.
  EXPECT_LT(png::Encode(flat.data(), 540, 960).size(), flat.size() / 50);
}

TEST(Image, AtUsesScreenRowsAndIsSafeOutOfRange) {
  Image image{1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};  // top row first
  EXPECT_EQ(image.At(0, 1), (Rgba8{1, 2, 3, 4}));
  EXPECT_EQ(image.At(0, 0), (Rgba8{5, 6, 7, 8}));
  EXPECT_EQ(image.At(-1, 0), Rgba8{});
  EXPECT_EQ(image.At(0, 2), Rgba8{});
  Image truncated{4, 4, {1, 2, 3}};
  // Column 3 of the bottom row would start at byte 60, far past the three bytes held, so At must
  // check the data as well as the size.
  EXPECT_EQ(truncated.At(3, 0), Rgba8{});
}

}  // namespace
}  // namespace engine
