# The executable's exit status and its one line on standard error, for
# command lines that must not run as asked: results that standard output
# cannot take (/dev/full) and settings files that cannot be used.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/touches.json" "{\"events\": [{\"frame\": 2, \"swipe\": \"up\"}]}")
# An assets folder of its own: a run that wrongly took one of its files as
# the settings would spoil this copy, not the repository's.
file(COPY "$ENV{LASHLINE_ASSETS}/Scenes" DESTINATION "${WORK_DIR}/assets")

# Each case: the wanted exit status, standard output's file, what standard
# error says, then the arguments (split at commas).
set(cases
    "1|/dev/full|standard output|--help"
    "1|/dev/full|standard output|--headless,--frames,3,--trace,-"
    "1|/dev/full|standard output|--headless,--bot,--levels,1"
    "2|${WORK_DIR}/out|there is no folder|--headless,--settings,${WORK_DIR}/no/such/s.json"
    "2|${WORK_DIR}/out|is the --touches file|--headless,--touches,${WORK_DIR}/touches.json,--settings,${WORK_DIR}/touches.json"
    "2|${WORK_DIR}/out|inside the assets folder|--headless,--assets,${WORK_DIR}/assets,--settings,${WORK_DIR}/assets/Scenes/Main.json")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(POP_FRONT parts wanted output says)
  string(REPLACE "," ";" args "${parts}")
  if(output STREQUAL "/dev/full" AND NOT EXISTS /dev/full)
    continue()
  endif()
  execute_process(COMMAND "${LASHLINE}" ${args} WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_FILE "${output}" ERROR_VARIABLE err)
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(NOT status EQUAL wanted OR NOT count EQUAL 1 OR NOT err MATCHES "${says}")
    message(SEND_ERROR "lashline ${args} > ${output}: exit ${status} (wanted ${wanted}), "
                       "${count} lines on stderr (wanted one saying '${says}'):\n${err}")
  endif()
endforeach()
if(EXISTS "${WORK_DIR}/no")
  message(SEND_ERROR "a folder was made for an explicit --settings")
endif()
