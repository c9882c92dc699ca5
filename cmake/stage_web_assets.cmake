# cmake -DSOURCE=<assets> -DDESTINATION=<folder> -DFONT=<ttf> -P stage_web_assets.cmake
# The assets the page packages: every data file of the game as it is, and
# the interface font cut down to the glyphs the game shows
# (cut_web_font.cmake). The font code reads the subset like the whole font.
file(REMOVE_RECURSE ${DESTINATION})
file(MAKE_DIRECTORY ${DESTINATION})
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(entry ${entries})
  if(NOT entry STREQUAL "Fonts")
    file(COPY ${SOURCE}/${entry} DESTINATION ${DESTINATION})
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/cut_web_font.cmake)
ll_cut_web_font(${FONT} ${DESTINATION}/Fonts/DejaVuSans-Bold.ttf)
