# Runs `lashline --headless --frames 5 --trace t.jsonl --settings s.json` on
# a fresh settings file and checks the trace: the start sequence, one whole
# stage load that loads Level_1F and ends with the swipe-up hint, and
# "level" = 0 written (also to the file).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${LASHLINE}" --headless --frames 5 --trace t.jsonl --settings s.json
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lashline exited with ${status}\n${out}\n${err}")
endif()

file(STRINGS "${WORK_DIR}/t.jsonl" lines)
set(wanted
    "dispatch|ContextEvent.Start"
    "dispatch|EGlobal.AppStart"
    "dispatch|EGlobal.PrefabLoad|Prefabs/Camera/MainCamera"
    "dispatch|EGlobal.PrefabLoad|Prefabs/Camera/VirtualCameras"
    "dispatch|EGlobal.PrefabLoad|Prefabs/[TouchInput]"
    "dispatch|EGlobal.StageLoad"
    "dispatch|EGlobal.PrefabLoad|Prefabs/World/World"
    "setting|level|0"
    "dispatch|EGlobal.PrefabLoad|Prefabs/Levels/Level_1F"
    "dispatch|EGlobal.PrefabLoad|Prefabs/Characters/Player_stickman"
    "dispatch|EGlobal.PrefabLoad|Prefabs/Cord/CordSolver"
    "dispatch|EGlobal.PrefabLoad|Prefabs/Cord/Ropes/CordRope"
    "dispatch|EGlobal.PrefabLoad|Prefabs/UI/UIHUD"
    "dispatch|EGlobal.PrefabLoad|Prefabs/UI/UISwipeUpTutorial")
set(found "")
set(stage_loads 0)
set(errors 0)
foreach(line IN LISTS lines)
  string(JSON type GET "${line}" type)
  string(JSON frame GET "${line}" frame)
  string(JSON time GET "${line}" time)
  if(type STREQUAL "dispatch")
    string(JSON key GET "${line}" key)
    set(entry "dispatch|${key}")
    string(JSON payload_type TYPE "${line}" payload)
    if(payload_type STREQUAL "OBJECT")
      string(JSON path ERROR_VARIABLE no_path GET "${line}" payload path)
      if(NOT no_path)
        set(entry "${entry}|${path}")
      endif()
    endif()
    if(key STREQUAL "EGlobal.StageLoad")
      math(EXPR stage_loads "${stage_loads} + 1")
    endif()
  elseif(type STREQUAL "setting")
    string(JSON key GET "${line}" key)
    string(JSON value GET "${line}" value)
    set(entry "setting|${key}|${value}")
  elseif(type STREQUAL "log")
    string(JSON level GET "${line}" level)
    if(level STREQUAL "error")
      math(EXPR errors "${errors} + 1")
    endif()
    continue()
  else()
    continue()
  endif()
  list(APPEND found "${entry}")
endforeach()

list(LENGTH wanted count)
list(SUBLIST found 0 ${count} head)
if(NOT head STREQUAL wanted)
  message(FATAL_ERROR "trace starts with\n  ${head}\nwanted\n  ${wanted}\nwhole trace:\n${lines}")
endif()
if(NOT stage_loads EQUAL 1 OR NOT errors EQUAL 0)
  message(FATAL_ERROR "wanted one stage load and no error lines, got ${stage_loads} and ${errors}")
endif()
file(READ "${WORK_DIR}/s.json" settings)
string(JSON stored GET "${settings}" level)
if(NOT stored EQUAL 0)
  message(FATAL_ERROR "settings file holds level = ${stored}")
endif()
message(STATUS "trace checked: ${count} start-up lines, level 0 stored")
