# The browser build (Emscripten). The header-only libraries come from the
# Debian packages, but never through /usr/include itself: that folder holds
# the machine's own C library headers, which must not shadow Emscripten's.
# Each library's folder is linked into a folder of its own in the build tree
# and offered from there.
#
# The game's error paths need exceptions. They are WebAssembly's own
# (-fwasm-exceptions at compile and link; the packaged libraries named
# "-except" are built that way), not the JavaScript-emulated kind
# (-fexceptions), which sends every call that may throw through JavaScript
# and cost about a tenth of a frame's time. Every browser that runs WebGL 2
# games on a phone runs them: Chrome 95, Safari 15.2, Firefox 100.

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

add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
