# A new player's first two levels, played by the bot from a fresh settings
# file: the swipe-up, swipe-down, swipe-left and swipe-right hints each come
# up (their slow-time volumes fired) before the first corner that has none.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${LASHLINE}" --headless --bot --levels 2 --trace t.jsonl --settings s.json
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lashline exited with ${status}\n${out}")
endif()
file(READ "${WORK_DIR}/t.jsonl" trace)
foreach(hint Up Down Left Right)
  string(FIND "${trace}" "\"key\":\"EGlobal.UISwipe${hint}TutorialShow\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the swipe-${hint} hint never came up in the first two levels")
  endif()
endforeach()
