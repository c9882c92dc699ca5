/*
 * Reads the environment afresh on each call, caching nothing.
 */
#include "support/repo_assets.h"

#include <cstdlib>

namespace test_support {

std::filesystem::path RepoAssets() {
  const char* set = std::getenv("LASHLINE_ASSETS");
  // An unset variable gives null, so test before dereferencing.
  return set && *set ? std::filesystem::path(set) : std::filesystem::path(LASHLINE_TEST_ASSETS);
}

}  // namespace test_support
