# The desktop window needs GLFW 3 (libglfw3-dev). Without it the host module
# still builds: the desktop host then says it is not built in. The browser
# build has no desktop window: its host draws into the page's canvas.
set(LL_HOST_WINDOW_LIBS "")
if(NOT EMSCRIPTEN)
  find_package(glfw3 3.3 QUIET)
  if(TARGET glfw)
    set(LL_HOST_WINDOW_LIBS glfw)
  else()
    message(WARNING "GLFW 3 not found (install libglfw3-dev): lashline is built without its desktop window")
  endif()
endif()
