// Images in memory and PNG files. The PNG is encoded in memory and written
// to a fresh temporary file next to `path` ("<path>.tmp-XXXXXX", this
// writer's alone), then renamed over `path`, so a reader never sees half a
// file and a failed write leaves any older picture in place. What is at
// `path` and is not an ordinary file is never replaced: a device or a FIFO
// is written in place, a link is written through to an ordinary file, and
// anything else (a folder, a link to nothing) is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/render/png_encode.h"
#include "platform/render/render.h"

namespace engine {

namespace {

bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

bool WriteFileBytes(const std::vector<unsigned char>& bytes, const std::string& path,
                    std::string& error) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string& what) {
    error = "PNG " + path + ": " + what;
    return false;
  };
  std::string target = path;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    const fs::path resolved = fs::canonical(path, ec);
    if (ec) return fail("it is a link to nothing; not replaced");
    target = resolved.string();
  }
  struct stat there {};
  if (::stat(target.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
    if (S_ISDIR(there.st_mode)) return fail("it is a folder");
    // A device or a FIFO takes the picture as it is.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::string("cannot open it (") + std::strerror(errno) + ")");
    const bool written = WriteAll(fd, bytes);
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written)
      return fail(std::string("writing failed (") + std::strerror(written ? errno : writeErrno) +
                  ")");
    return true;
  }
  std::string temporary = target + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fail("cannot create " + temporary);
  ::fchmod(fd, 0644);  // mkstemp makes 0600; a picture is for anyone to see
  const bool written = WriteAll(fd, bytes);
  if (::close(fd) != 0 || !written) {
    ::unlink(temporary.c_str());
    return fail("writing " + temporary + " failed");
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return fail("cannot move " + temporary + " into place");
  }
  return true;
}

}  // namespace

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
  // Pictures of the game are written often and read rarely: a fast, light
  // compression on several threads (png_encode.h).
  const std::vector<unsigned char> encoded =
      png::Encode(image.rgba.data(), image.width, image.height);
  return WriteFileBytes(encoded, path, error);
}

}  // namespace engine
