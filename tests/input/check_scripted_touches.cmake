# Runs lashline with touch scripts and bad option sets; see tests.cmake.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# A finger lands at the centre and swipes up in frame 2, then taps.
file(WRITE "${WORK_DIR}/good.json" [=[
{"screen": {"width": 1080, "height": 1920, "dpi": 320},
 "events": [
   {"frame": 2, "touches": [{"id": 0, "phase": "began", "x": 540, "y": 960}]},
   {"frame": 3, "touches": [{"id": 0, "phase": "moved", "x": 540, "y": 1000}]},
   {"frame": 4, "touches": [{"id": 0, "phase": "ended"}]}]}
]=])
execute_process(COMMAND "${LASHLINE}" --headless --frames 10 --touches good.json --trace t.jsonl
                        --settings s.json
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a good script ended with ${status}\n${out}\n${err}")
endif()
file(STRINGS "${WORK_DIR}/t.jsonl" lines)
set(found "")
foreach(line IN LISTS lines)
  string(JSON type GET "${line}" type)
  if(NOT type STREQUAL "dispatch")
    continue()
  endif()
  string(JSON key GET "${line}" key)
  if(key MATCHES "^EGlobal\\.(Touch|Swipe|Start$)")
    string(JSON frame GET "${line}" frame)
    set(entry "${frame} ${key}")
    string(JSON payload_type TYPE "${line}" payload)
    if(payload_type STREQUAL "OBJECT")
      string(JSON id GET "${line}" payload id)
      string(JSON x GET "${line}" payload x)
      string(JSON y GET "${line}" payload y)
      set(entry "${entry} ${id} ${x} ${y}")
    endif()
    list(APPEND found "${entry}")
  endif()
endforeach()
# Script frame F is frame F + 1 of the run (frame 0 of the trace is the start-up).
set(wanted
    "3 EGlobal.TouchDown 0 540.0 960.0"
    "4 EGlobal.TouchHeld 0 540.0 1000.0"
    "4 EGlobal.SwipeUp"
    "4 EGlobal.Start"
    "5 EGlobal.TouchTap 0 540.0 1000.0"
    "5 EGlobal.TouchUp 0 540.0 1000.0")
if(NOT found STREQUAL wanted)
  message(FATAL_ERROR "the script's touches in the trace:\n  ${found}\nwanted\n  ${wanted}")
endif()

# Refused before the game starts: status 2, a message naming what is wrong,
# and no trace (nothing ran).
file(WRITE "${WORK_DIR}/bad_phase.json"
     [=[{"events": [{"frame": 0, "touches": [{"id": 0, "phase": "pressed", "x": 1, "y": 1}]}]}]=])
file(WRITE "${WORK_DIR}/bad_json.json" [=[{"events": [}]=])
file(WRITE "${WORK_DIR}/bad_story.json"
     [=[{"events": [{"frame": 0, "touches": [{"id": 0, "phase": "moved", "x": 1, "y": 1}]}]}]=])
set(cases
    "--touches|bad_phase.json|bad_phase.json at /events/0/touches/0/phase"
    "--touches|bad_json.json|bad_json.json"
    "--touches|bad_story.json|bad_story.json at /events/0/touches/0"
    "--touches|missing.json|missing.json"
    "--bot|--touches=good.json|--bot and --touches"
    "--levels|3|--levels needs --bot"
    "--bot|--levels=0|--levels needs a whole number"
    "--bot|--levels=2|--frames=5|leave out --frames"
    "--bot|--bench|--bench needs --bot and --levels")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts mentions)
  file(REMOVE "${WORK_DIR}/refused.jsonl")
  execute_process(COMMAND "${LASHLINE}" --headless ${parts} --trace refused.jsonl
                          --settings s.json
                  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  string(FIND "${err}" "${mentions}" at)
  if(NOT status EQUAL 2 OR at EQUAL -1 OR EXISTS "${WORK_DIR}/refused.jsonl")
    message(FATAL_ERROR "${parts}: wanted status 2, a message with '${mentions}' and no trace;\n"
                        "got ${status}\n${err}")
  endif()
endforeach()
list(LENGTH cases refusals)
message(STATUS "scripted touches played; ${refusals} refusals checked")
