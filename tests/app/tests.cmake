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

# The desktop window's sound, under a virtual display: once with OpenAL's
# file writer as the speakers (the test reads what it wrote), once with no
# audio device at all.
find_program(LASHLINE_XVFB_RUN xvfb-run)
if(LASHLINE_XVFB_RUN)
  foreach(check capture no-device)
    string(REPLACE "-" "_" suffix ${check})
    add_test(NAME lashline_desktop_sound_${suffix}
             COMMAND ${LASHLINE_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                     $<TARGET_FILE:test_app> --gtest_filter=SoundRun.TheDesktopWindow*
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set(env "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets;LASHLINE_SOUND_CHECK=${check};ASAN_OPTIONS=detect_leaks=0")
    if(check STREQUAL "no-device")
      list(APPEND env "ALSOFT_DRIVERS=no-such-driver")
    endif()
    set_tests_properties(lashline_desktop_sound_${suffix} PROPERTIES ENVIRONMENT "${env}")
  endforeach()
endif()
