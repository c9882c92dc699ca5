// A fresh folder of its own under the system's temporary directory, for the
// files one test writes and reads; it goes, with everything in it, when the
// ScratchDir does. Each one has a new name, so tests running side by side
// (or a crashed earlier run's leftovers) never share files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace test_support {

class ScratchDir {
 public:
  /// `label` starts the folder's name ("lashline-<label>-XXXXXX").
  explicit ScratchDir(std::string_view label = "test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("lashline-" + std::string(label) + "-XXXXXX"))
            .string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return path_ / relative;
  }

  /// Writes `text` to `relative` below the folder, making the folders on the
  /// way; returns the file's full path.
  std::filesystem::path Write(const std::filesystem::path& relative, std::string_view text) const {
    std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
