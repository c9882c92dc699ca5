// Images in memory and PNG files. The PNG is encoded in memory and written
// to "<path>.tmp", then renamed over `path`, so a reader never sees half a
// file and a failed write leaves any older picture in place.
#include <cstdio>
#include <fstream>

#include "platform/render/render.h"
#include "platform/render/stb_warnings.h"

// Looks up single pixels of an Image and encodes whole ones with stb_image_write, whose functions
// are compiled here as static so they cannot clash with another copy at link time. WritePng checks
// its input before it touches the disk.
LL_STB_BEGIN
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
LL_STB_END

namespace engine {

Rgba8 Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // Rows are stored top first while y counts from the bottom, so y is flipped. In a 2 x 4 image,
  // (1, 0) gives row 3 and byte 28, the last pixel.
  const size_t row = static_cast<size_t>(height - 1 - y);
  const size_t i = (row * width + x) * 4;
  // Guards against a pixel array shorter than width and height promise.
  if (i + 3 >= rgba.size()) return {};
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool WritePng(const Image& image, const std::string& path, std::string& error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    error = "PNG " + path + ": the image is empty or its pixels do not match its size";
    return false;
  }
  if (path.empty()) {
    error = "PNG: no file name given";
    return false;
  }
  std::vector<unsigned char> encoded;
  // The encoder may deliver its output in pieces, so each is appended.
  auto sink = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    auto* bytes = static_cast<unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(sink, &encoded, image.width, image.height, 4, image.rgba.data(),
                              image.width * 4) ||
      encoded.empty()) {
    error = "PNG " + path + ": encoding failed";
    return false;
  }
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "PNG " + path + ": cannot create " + temporary;
      return false;
    }
    out.write(reinterpret_cast<const char*>(encoded.data()),
              static_cast<std::streamsize>(encoded.size()));
    // Flushing pushes buffered bytes out now, so a full disk shows in the check below and not in
    // the destructor.
    out.flush();
    if (!out) {
      // Closed first, because some systems refuse to delete an open file.
      out.close();
      std::remove(temporary.c_str());
      error = "PNG " + path + ": writing " + temporary + " failed";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = "PNG " + path + ": cannot move " + temporary + " into place";
    return false;
  }
  return true;
}

}  // namespace engine
