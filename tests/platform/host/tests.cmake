# The window test again, under a virtual display when xvfb-run is there.
find_program(LASHLINE_XVFB_RUN xvfb-run)
if(LASHLINE_XVFB_RUN)
  add_test(NAME test_platform_host_desktop_window
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/with_virtual_display.sh
                   $<TARGET_FILE:test_platform_host> --gtest_filter=DesktopWindow.*
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # The X11 GL driver is unloaded at exit with a few allocations of its own
  # still held, which the leak checker of sanitizer builds cannot name; our
  # own code is leak-checked by the other host tests.
  set_tests_properties(test_platform_host_desktop_window PROPERTIES
                       ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets;ASAN_OPTIONS=detect_leaks=0"
                       # xvfb-run -a started at the same moment by two tests can pick the
                       # same display number; one virtual display at a time.
                       RESOURCE_LOCK virtual_display)
endif()
