# The browser build's page: build/web/page/ holds index.html (web/shell.html),
# lashline.js, lashline.wasm and lashline.data (the packaged assets, mounted
# at /assets). After each link the gzip size of the whole transfer is printed.

set(LL_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set(LL_PAGE_ASSETS ${CMAKE_BINARY_DIR}/page-assets)
find_file(LL_FULL_FONT DejaVuSans-Bold.ttf
          PATHS ${PROJECT_SOURCE_DIR}/assets/Fonts /usr/share/fonts/truetype/dejavu
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT LL_FULL_FONT)
  message(FATAL_ERROR "DejaVuSans-Bold.ttf not found: install fonts-dejavu-core")
endif()

file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*.json)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/page-assets.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/assets -DDESTINATION=${LL_PAGE_ASSETS}
          -DFONT=${LL_FULL_FONT} -P ${PROJECT_SOURCE_DIR}/cmake/stage_web_assets.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/page-assets.stamp
  DEPENDS ${asset_files} ${LL_FULL_FONT} ${PROJECT_SOURCE_DIR}/cmake/stage_web_assets.cmake
          ${PROJECT_SOURCE_DIR}/cmake/cut_web_font.cmake ${PROJECT_SOURCE_DIR}/cmake/web_font_unicodes.txt
  COMMENT "Staging the page's assets (font cut to the glyphs the game shows)")
add_custom_target(lashline_page_assets DEPENDS ${CMAKE_BINARY_DIR}/page-assets.stamp)

# The shell is stamped with the build (tools/web_size.py --shell) after each
# link; a change to it alone is stamped here from the files already linked.
set(LL_PAGE_STATIC manifest.webmanifest icon-192.png icon-512.png)
set(LL_PAGE_STATIC_OUT "")
foreach(name ${LL_PAGE_STATIC})
  add_custom_command(
    OUTPUT ${LL_PAGE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${name} ${LL_PAGE_DIR}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${name})
  list(APPEND LL_PAGE_STATIC_OUT ${LL_PAGE_DIR}/${name})
endforeach()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/page-shell.stamp
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/shell.html ${LL_PAGE_DIR}/index.html
  COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/web_size.py ${LL_PAGE_DIR}
          --shell ${PROJECT_SOURCE_DIR}/web/shell.html --stamp-only
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/page-shell.stamp
  DEPENDS ${PROJECT_SOURCE_DIR}/web/shell.html
  VERBATIM)
add_custom_target(lashline_page_shell DEPENDS ${CMAKE_BINARY_DIR}/page-shell.stamp
                                              ${LL_PAGE_STATIC_OUT})

add_dependencies(lashline lashline_page_assets lashline_page_shell)
set_target_properties(lashline PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LL_PAGE_DIR} SUFFIX ".js"
                                          LINK_DEPENDS ${CMAKE_BINARY_DIR}/page-assets.stamp)
target_link_options(lashline PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web
  "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','lengthBytesUTF8','stringToUTF8']"
  --preload-file ${LL_PAGE_ASSETS}@/assets)
add_custom_command(TARGET lashline POST_BUILD
  COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/web_size.py ${LL_PAGE_DIR}
          --shell ${PROJECT_SOURCE_DIR}/web/shell.html
  VERBATIM)
