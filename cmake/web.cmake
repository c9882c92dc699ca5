# The browser build (Emscripten). The header-only libraries come from the
# Debian packages, but never through /usr/include itself: that folder holds
# the machine's own C library headers, which must not shadow Emscripten's.
# Each library's folder is linked into a folder of its own in the build tree
# and offered from there.
#
# Exceptions are JavaScript-emulated in this Emscripten (-fexceptions at
# compile and link); the game's error paths need them.

set(LL_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${LL_WEB_INCLUDE})
foreach(lib glm nlohmann)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} not found: install libglm-dev and nlohmann-json3-dev")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${LL_WEB_INCLUDE}/${lib} SYMBOLIC)
endforeach()

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${LL_WEB_INCLUDE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${LL_WEB_INCLUDE})

add_compile_options(-fexceptions)
add_link_options(-fexceptions)
