# The bot plays the whole cycle on a fresh settings file: six stages in a
# row, the five templates and then the first again, every one won.
if(TARGET lashline)
  add_test(NAME lashline_bot_six_stages
           COMMAND ${CMAKE_COMMAND} -DLASHLINE=$<TARGET_FILE:lashline>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/lashline_bot_six_stages
                   -P ${PROJECT_SOURCE_DIR}/tests/input/check_bot_six_stages.cmake
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(lashline_bot_six_stages PROPERTIES
                       ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets" TIMEOUT 600)
endif()

# Scripted touches from the command line: a good script plays through the
# swipe path into the trace; a bad script, or options that cannot go
# together, stop the program with status 2 before the game starts.
if(TARGET lashline)
  add_test(NAME lashline_scripted_touches
           COMMAND ${CMAKE_COMMAND} -DLASHLINE=$<TARGET_FILE:lashline>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/lashline_scripted_touches
                   -P ${PROJECT_SOURCE_DIR}/tests/input/check_scripted_touches.cmake
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(lashline_scripted_touches PROPERTIES
                       ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endif()

# Slow frames: the bot's swipes are flicks of fixed real length, and swipes
# are measured on the finger's timed path, so the bot wins five stages at 30,
# 15 and 10 frames a second as it does at 60.
if(TARGET lashline)
  add_test(NAME lashline_bot_slow_frames
           COMMAND ${CMAKE_COMMAND} -DLASHLINE=$<TARGET_FILE:lashline>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/lashline_bot_slow_frames
                   -P ${PROJECT_SOURCE_DIR}/tests/input/check_bot_slow_frames.cmake
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(lashline_bot_slow_frames PROPERTIES
                       ENVIRONMENT "LASHLINE_ASSETS=${PROJECT_SOURCE_DIR}/assets" TIMEOUT 600)
endif()
