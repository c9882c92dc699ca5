# Where the render benchmark finds the font (LASHLINE_ASSETS overrides it).
if(NOT TARGET bench_render_assets)
  add_library(bench_render_assets INTERFACE)
  target_compile_definitions(bench_render_assets INTERFACE LASHLINE_BENCH_ASSETS="${PROJECT_SOURCE_DIR}/assets")
endif()
set(LL_BENCH_EXTRA_LIBS bench_render_assets)
