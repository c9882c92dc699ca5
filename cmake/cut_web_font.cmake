# The interface font cut down to the glyphs the game shows (the list in
# web_font_unicodes.txt beside this script), with its kerning and without
# hinting (the renderer rasterises unhinted): what the page ships, and what
# its atlas is baked from ahead of time.
#   include() it and call ll_cut_web_font(FONT OUTPUT), or run it:
#   cmake -DFONT=<ttf> -DOUTPUT=<ttf> -P cut_web_font.cmake
function(ll_cut_web_font font output)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/web_font_unicodes.txt lines REGEX "^U\\+")
  set(unicodes "")
  foreach(line ${lines})
    string(REGEX MATCH "^U\\+[0-9A-Fa-f]+(-[0-9A-Fa-f]+)?" range "${line}")
    list(APPEND unicodes ${range})
  endforeach()
  list(JOIN unicodes "," unicodes)
  if(unicodes STREQUAL "")
    message(FATAL_ERROR "web_font_unicodes.txt lists no characters")
  endif()
  find_program(PYFTSUBSET pyftsubset PATHS /usr/bin NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  get_filename_component(folder ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(
    COMMAND ${PYFTSUBSET} ${font} --unicodes=${unicodes} --layout-features=kern --no-hinting
            --drop-tables+=FFTM,GSUB --output-file=${output}
    RESULT_VARIABLE failed ERROR_VARIABLE messages)
  if(failed)
    message(FATAL_ERROR "pyftsubset could not cut the font ${font}: ${messages}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED OUTPUT)
  ll_cut_web_font(${FONT} ${OUTPUT})
endif()
