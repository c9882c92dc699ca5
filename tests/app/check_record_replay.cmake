# A session recorded with --record and played back with --touches gives the
# same trace, byte for byte; played and recorded again, the script is the same.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run)
  execute_process(COMMAND "${LASHLINE}" --headless ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lashline ${ARGN} ended with ${status}\n${err}")
  endif()
endfunction()

# The bot's session: it plays through the first stage into the second.
run(--bot --frames 1500 --settings bot.json --trace bot.jsonl --record touches.json)
run(--frames 1500 --settings replay.json --trace replay.jsonl --touches touches.json
    --record again.json)

file(READ "${WORK_DIR}/bot.jsonl" bot)
file(READ "${WORK_DIR}/replay.jsonl" replay)
string(FIND "${bot}" "Prefabs/Levels/Level_2F" second_stage)
if(second_stage EQUAL -1)
  message(FATAL_ERROR "the bot did not reach the second stage; the recording shows too little")
endif()
if(NOT bot STREQUAL replay)
  message(FATAL_ERROR "the replayed session's trace differs from the recorded one "
                      "(${WORK_DIR}/bot.jsonl, replay.jsonl)")
endif()
file(READ "${WORK_DIR}/touches.json" first)
file(READ "${WORK_DIR}/again.json" second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "recording a replay gives another script (touches.json, again.json)")
endif()

# At 10 frames a second each swipe's moves fall inside frames: the recording
# keeps where in its frame each sample was seen, and the replay swipes alike.
run(--bot --frames 500 --frame-time 0.1 --settings slow.json --trace slow.jsonl
    --record slow_touches.json)
run(--frames 500 --frame-time 0.1 --settings slow_replay.json --trace slow_replay.jsonl
    --touches slow_touches.json)
file(READ "${WORK_DIR}/slow.jsonl" slow)
file(READ "${WORK_DIR}/slow_replay.jsonl" slow_replay)
file(READ "${WORK_DIR}/slow_touches.json" slow_touches)
string(FIND "${slow}" "Prefabs/Levels/Level_2F" slow_second_stage)
string(FIND "${slow_touches}" "\"at\":" slow_places)
if(slow_second_stage EQUAL -1 OR slow_places EQUAL -1)
  message(FATAL_ERROR "at 10 frames a second the bot did not reach the second stage, or its "
                      "recording holds no places within frames")
endif()
if(NOT slow STREQUAL slow_replay)
  message(FATAL_ERROR "at 10 frames a second the replayed session's trace differs "
                      "(${WORK_DIR}/slow.jsonl, slow_replay.jsonl)")
endif()
