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

# --record then --touches: the same session again.
if(TARGET lashline)
  add_test(NAME lashline_record_replay
           COMMAND ${CMAKE_COMMAND} -DLASHLINE=$<TARGET_FILE:lashline>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/lashline_record_replay
                   -P ${PROJECT_SOURCE_DIR}/tests/app/check_record_replay.cmake
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(lashline_record_replay PROPERTIES
                       ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endif()

# The golden traces under tests/golden/, byte for byte
# (tools/update-golden-traces.sh writes them again after a meant change).
if(TARGET lashline)
  add_test(NAME lashline_golden_traces
           COMMAND bash ${PROJECT_SOURCE_DIR}/tools/golden-traces.sh $<TARGET_FILE:lashline>
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()

# The view check, each run in a process of its own from a fresh settings
# file: the bot through every level template (each has a forward swing and a
# finish to measure), and twelve stages in a row as a new player plays them.
if(TARGET lashline)
  function(lashline_view_check name args wanted)
    add_test(NAME lashline_view_check_${name}
             COMMAND ${CMAKE_COMMAND} -DLASHLINE=$<TARGET_FILE:lashline>
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/lashline_view_check_${name}
                     "-DARGS=${args}" "-DWANTED=${wanted}"
                     -P ${PROJECT_SOURCE_DIR}/tests/app/check_view.cmake)
    set_tests_properties(lashline_view_check_${name} PROPERTIES ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets")
  endfunction()
  foreach(level Level_1F Level_2F Level_3F Level_4F Level_5F Level_1)
    lashline_view_check(${level} "--headless --bot --levels 1 --level ${level}"
                        "${level}  won;  forward swing  hidden ;  finish  hidden ")
  endforeach()
  lashline_view_check(12_stages "--headless --bot --levels 12" "level 12  ")
endif()

if(TARGET lashline)
  add_test(NAME lashline_first_levels_teach_four_swipes
           COMMAND ${CMAKE_COMMAND} -DLASHLINE=$<TARGET_FILE:lashline>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/lashline_first_levels_teach_four_swipes
                   -P ${PROJECT_SOURCE_DIR}/tests/app/check_four_swipes_taught.cmake)
  set_tests_properties(lashline_first_levels_teach_four_swipes PROPERTIES ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endif()

# The desktop window's sound, under a virtual display: once with OpenAL's
# file writer as the speakers (the test reads what it wrote), once with no
# audio device at all.
find_program(LASHLINE_XVFB_RUN xvfb-run)
if(LASHLINE_XVFB_RUN)
  foreach(check capture no-device)
    string(REPLACE "-" "_" suffix ${check})
    add_test(NAME lashline_desktop_sound_${suffix}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/with_virtual_display.sh
                     $<TARGET_FILE:test_app> --gtest_filter=SoundRun.TheDesktopWindow*
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set(env "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets;LASHLINE_SOUND_CHECK=${check};ASAN_OPTIONS=detect_leaks=0")
    if(check STREQUAL "no-device")
      list(APPEND env "ALSOFT_DRIVERS=no-such-driver")
    endif()
    # One virtual display at a time: xvfb-run -a started at the same moment
    # by two tests can pick the same display number.
    set_tests_properties(lashline_desktop_sound_${suffix} PROPERTIES ENVIRONMENT "${env}"
                         RESOURCE_LOCK virtual_display)
  endforeach()
endif()

# The start shot settled, then the first swipe: the hand-over to the runner
# shot keeps the runner in view too.
if(TARGET lashline)
  foreach(level Level_1F Level_5F)
    lashline_view_check(run_start_${level}
                        "--headless --level ${level} --frames 300 --touches ${PROJECT_SOURCE_DIR}/tests/app/swipe_up_after_two_seconds.json"
                        "start  hidden 0 frames;run start  hidden 0 frames")
  endforeach()
endif()

# The display tests' virtual display under load: it does not reset when a
# client leaves, and the window opens it once.
if(LASHLINE_XVFB_RUN AND TARGET lashline)
  add_test(NAME lashline_window_virtual_display
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/app/check_virtual_display.sh
                   ${PROJECT_SOURCE_DIR}/tests/support/with_virtual_display.sh
                   $<TARGET_FILE:lashline>
                   ${CMAKE_CURRENT_BINARY_DIR}/lashline_window_virtual_display)
  set_tests_properties(lashline_window_virtual_display PROPERTIES
                       ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets;ASAN_OPTIONS=detect_leaks=0"
                       RESOURCE_LOCK virtual_display)
endif()

# Without speakers the window says so in one line of its own, and the audio
# libraries' lines are not printed.
if(LASHLINE_XVFB_RUN AND TARGET lashline)
  add_test(NAME lashline_window_without_audio
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/app/check_window_without_audio.sh
                   ${PROJECT_SOURCE_DIR}/tests/support/with_virtual_display.sh
                   $<TARGET_FILE:lashline>
                   ${CMAKE_CURRENT_BINARY_DIR}/lashline_window_without_audio)
  set_tests_properties(lashline_window_without_audio PROPERTIES
                       ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets;ASAN_OPTIONS=detect_leaks=0"
                       RESOURCE_LOCK virtual_display)
endif()

# ./play passes the user's options through and lists its own; ./lashline runs
# the program from the root; the README's examples run as printed.
add_test(NAME lashline_play_and_launcher
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/app/check_play_and_launcher.sh ${PROJECT_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/lashline_play_and_launcher)

# ./play web's server with a port it cannot use: one line, exit 2.
add_test(NAME lashline_serve_web_ports
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/app/check_serve_web_ports.sh
                 ${PROJECT_SOURCE_DIR}/tools/serve_web.py
                 ${CMAKE_CURRENT_BINARY_DIR}/lashline_serve_web_ports)

# Command lines the executable refuses, or results it cannot deliver.
if(TARGET lashline)
  add_test(NAME lashline_command_line_exits
           COMMAND ${CMAKE_COMMAND} -DLASHLINE=$<TARGET_FILE:lashline>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/lashline_command_line_exits
                   -P ${PROJECT_SOURCE_DIR}/tests/app/check_command_line_exits.cmake)
  set_tests_properties(lashline_command_line_exits PROPERTIES ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endif()
