# Where the start-up benchmark finds the game's assets.
if(NOT TARGET bench_game_assets)
  add_library(bench_game_assets INTERFACE)
  target_compile_definitions(bench_game_assets INTERFACE LASHLINE_BENCH_ASSETS="${PROJECT_SOURCE_DIR}/assets")
endif()
set(LL_BENCH_EXTRA_LIBS bench_game_assets)
