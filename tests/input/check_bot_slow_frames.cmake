# Runs `lashline --headless --bot --levels 5 --frame-time S` on a fresh
# settings file for S = 1/30, 1/15 and 1/10 s and checks that every stage is
# won (exit status 0, five "won" lines).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(frame_time 0.0333333 0.0666667 0.1)
  execute_process(COMMAND "${LASHLINE}" --headless --bot --levels 5 --frame-time ${frame_time}
                          --settings s${frame_time}.json
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  string(REGEX MATCHALL "level [0-9]+  [A-Za-z0-9_]+  won" won "${out}")
  list(LENGTH won count)
  if(NOT status EQUAL 0 OR NOT count EQUAL 5)
    message(FATAL_ERROR "--frame-time ${frame_time}: exit ${status}, ${count} stages won:\n"
                        "${out}\n${err}")
  endif()
endforeach()
