// Every test program finds the repository's assets wherever it is started:
// before any test runs, $LASHLINE_ASSETS is set to the assets folder of the
// source tree the program was built from, unless it is set already (ctest
// sets it; a test may point it elsewhere). Everything that reads the
// variable (the engine's resources, the fixtures) then agrees.
#include <cstdlib>

namespace {

const bool kAssetsKnown = [] {
  const char* set = std::getenv("LASHLINE_ASSETS");
  if (!set || !*set) setenv("LASHLINE_ASSETS", LASHLINE_TEST_ASSETS, 1);
  return true;
}();

}  // namespace
