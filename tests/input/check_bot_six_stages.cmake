# Runs `lashline --headless --bot --levels 6 --bench --settings s.json` on a
# fresh settings file and checks its report: one line per stage, numbered 1
# to 6, through Level_1F ... Level_5F and Level_1F again, all won, exit
# status 0, and "level" = 6 stored. Standard output holds those lines and the
# bench line, each ended, and nothing else; without --verbose no ordinary log
# line reaches standard error, with it they all do.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${LASHLINE}" --headless --bot --levels 6 --bench --settings s.json
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
set(wanted
    "level 1  Level_1F  won"
    "level 2  Level_2F  won"
    "level 3  Level_3F  won"
    "level 4  Level_4F  won"
    "level 5  Level_5F  won"
    "level 6  Level_1F  won")
string(REGEX MATCHALL "level [0-9]+  [A-Za-z0-9_]+  [a-z ]+  " lines "${out}")
set(found "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  $" "" line "${line}")
  list(APPEND found "${line}")
endforeach()
if(NOT found STREQUAL wanted OR NOT status EQUAL 0)
  message(FATAL_ERROR "the bot's stages:\n${out}\nwanted (exit 0):\n  ${wanted}\n"
                      "exit status ${status}\n${err}")
endif()
string(REGEX REPLACE "level [0-9]+  [A-Za-z0-9_]+  won  [0-9.]+ s\n" "" rest "${out}")
if(NOT rest MATCHES "^bench: [^\n]+ simulated frames per second\n$")
  message(FATAL_ERROR "standard output holds more than the results:\n${out}")
endif()
if(err MATCHES "analytics level|haptic")
  message(FATAL_ERROR "ordinary log lines on standard error without --verbose:\n${err}")
endif()
execute_process(COMMAND "${LASHLINE}" --headless --bot --frames 120 --verbose --settings v.json
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE vstatus OUTPUT_VARIABLE vout
                ERROR_VARIABLE verr)
if(NOT vstatus EQUAL 0 OR NOT vout STREQUAL "" OR NOT verr MATCHES "analytics level 1 start")
  message(FATAL_ERROR "--verbose: exit ${vstatus}, standard output '${vout}', "
                      "standard error:\n${verr}")
endif()
file(READ "${WORK_DIR}/s.json" settings)
string(JSON stored GET "${settings}" level)
if(NOT stored EQUAL 6)
  message(FATAL_ERROR "settings file holds level = ${stored}, wanted 6")
endif()
message(STATUS "the bot won six stages in a row:\n${out}")
