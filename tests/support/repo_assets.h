// Where the test programs find the repository's assets, wherever they are
// started: $LASHLINE_ASSETS when set and not empty (ctest sets it; a run may
// point it elsewhere), else the assets folder of the source tree the program
// was built from. The engine reads no variable: a fixture that loads the
// game's assets passes this folder to Resources::SetRoot, as the game passes
// its own.
#pragma once

#include <filesystem>

namespace test_support {

std::filesystem::path RepoAssets();

}  // namespace test_support
