# The render smoke test registers the game's types the way the executable
# does (src/app/game_types.cpp).
if(NOT TARGET lashline_game_types_for_tests)
  add_library(lashline_game_types_for_tests STATIC ${PROJECT_SOURCE_DIR}/src/app/game_types.cpp)
  target_link_libraries(lashline_game_types_for_tests PUBLIC lashline_game)
endif()
set(LL_TEST_EXTRA_LIBS lashline_game_types_for_tests)
