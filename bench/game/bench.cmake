# Where the start-up benchmark finds the game's assets.
if(NOT TARGET bench_game_assets)
  add_library(bench_game_assets INTERFACE)
  target_compile_definitions(bench_game_assets INTERFACE LASHLINE_BENCH_ASSETS="${PROJECT_SOURCE_DIR}/assets")
endif()
# The game's type registration as the executable does it (src/app/game_types.cpp).
if(NOT TARGET bench_game_types)
  add_library(bench_game_types STATIC ${PROJECT_SOURCE_DIR}/src/app/game_types.cpp)
  target_link_libraries(bench_game_types PUBLIC lashline_game)
endif()
set(LL_BENCH_EXTRA_LIBS bench_game_assets bench_game_types)
