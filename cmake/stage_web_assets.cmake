# cmake -DSOURCE=<assets> -DDESTINATION=<folder> -DFONT=<ttf> -P stage_web_assets.cmake
# The assets the page packages: every data file of the game as it is, and
# the interface font cut down to the glyphs the game shows (the list in
# web_font_unicodes.txt beside this script), with its kerning and without
# hinting (the renderer rasterises unhinted). The font code reads the subset
# like the whole font.
file(REMOVE_RECURSE ${DESTINATION})
file(MAKE_DIRECTORY ${DESTINATION})
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(entry ${entries})
  if(NOT entry STREQUAL "Fonts")
    file(COPY ${SOURCE}/${entry} DESTINATION ${DESTINATION})
  endif()
endforeach()
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/web_font_unicodes.txt lines REGEX "^U\\+")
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
file(MAKE_DIRECTORY ${DESTINATION}/Fonts)
execute_process(
  COMMAND ${PYFTSUBSET} ${FONT} --unicodes=${unicodes} --layout-features=kern --no-hinting
          --drop-tables+=FFTM,GSUB --output-file=${DESTINATION}/Fonts/DejaVuSans-Bold.ttf
  RESULT_VARIABLE failed ERROR_VARIABLE messages)
if(failed)
  message(FATAL_ERROR "pyftsubset could not cut the font ${FONT}: ${messages}")
endif()
