# The desktop window needs GLFW 3 (libglfw3-dev). Without it the host module
# still builds: the desktop host then says it is not built in.
find_package(glfw3 3.3 QUIET)
set(LL_HOST_WINDOW_LIBS "")
if(TARGET glfw)
  set(LL_HOST_WINDOW_LIBS glfw)
else()
  message(WARNING "GLFW 3 not found (install libglfw3-dev): lashline is built without its desktop window")
endif()
