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
