# Runs `lashline <ARGS> --check-view --settings s.json` on a fresh settings
# file, in a process of its own, and wants exit 0, "view check: passed" and
# every line of WANTED (a list of texts the output must hold).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${LASHLINE}" ${args} --check-view --settings s.json
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lashline ${ARGS} --check-view exited with ${status}\n${out}")
endif()
string(FIND "${out}" "view check: passed" passed)
if(passed EQUAL -1)
  message(FATAL_ERROR "no 'view check: passed' in\n${out}")
endif()
foreach(text IN LISTS WANTED)
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no '${text}' in\n${out}")
  endif()
endforeach()
