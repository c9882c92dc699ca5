# The app's sources, without main(), for the tests of the command line, the
# trace and whole headless runs.
file(GLOB app_test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/app/*.cpp)
list(FILTER app_test_sources EXCLUDE REGEX "/main\\.cpp$")
if(NOT TARGET lashline_app_for_tests)
  add_library(lashline_app_for_tests STATIC ${app_test_sources})
  target_link_libraries(lashline_app_for_tests PUBLIC lashline_game)
  target_compile_definitions(lashline_app_for_tests PRIVATE LASHLINE_DEFAULT_ASSETS="${PROJECT_SOURCE_DIR}/assets")
endif()
set(LL_TEST_EXTRA_LIBS lashline_app_for_tests)

# The executable itself, run headless for five frames on a fresh settings
# file; the script reads the trace it wrote.
if(TARGET lashline)
  add_test(NAME lashline_headless_first_stage
           COMMAND ${CMAKE_COMMAND} -DLASHLINE=$<TARGET_FILE:lashline>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/lashline_headless_first_stage
                   -P ${PROJECT_SOURCE_DIR}/tests/app/check_headless_first_stage.cmake
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(lashline_headless_first_stage PROPERTIES ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endif()
