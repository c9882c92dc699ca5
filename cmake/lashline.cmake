# Shared build helpers. A module folder calls ll_module(); tests and benchmarks
# are picked up by folder (see tests/CMakeLists.txt and bench/CMakeLists.txt).

set(LL_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# In a unit of several sources a source reads as an included file, and GCC
# would warn of every class there that holds a type of an unnamed namespace.
# (Built file by file the warning stays on, and clang-tidy reads the flags.)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_UNITY_BUILD)
  list(APPEND LL_WARNINGS -Wno-subobject-linkage)
endif()
# The strict preset turns every warning of our own code into an error; the
# libraries we include are system headers and stay out of it.
option(LASHLINE_WERROR "Treat warnings in the project's own code as errors" OFF)
if(LASHLINE_WERROR)
  list(APPEND LL_WARNINGS -Werror)
endif()

# The test programs' own code is glue around the game's libraries, which keep
# the release optimisation; compiled for debugging (with line tables only)
# it builds in half the time, and a clean build is mostly test files.
set(LL_TEST_CODE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-Og;-g1>")

# Adds every direct subfolder of DIR that has a CMakeLists.txt.
function(ll_add_module_directories dir)
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# ll_module(NAME SOURCES a.cpp b.cpp DEPS other_module ... LIBS extern::lib ...)
# Defines the static library ll_<NAME>. Includes are rooted at src/platform so
# a module's header is included as "platform/<name>/<name>.h".
function(ll_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  set(target ll_${name})
  if(M_SOURCES)
    add_library(${target} STATIC ${M_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${target} PRIVATE ${LL_WARNINGS})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    set(scope INTERFACE)
  endif()
  foreach(dep ${M_DEPS})
    target_link_libraries(${target} ${scope} ll_${dep})
  endforeach()
  if(M_LIBS)
    target_link_libraries(${target} ${scope} ${M_LIBS})
  endif()
endfunction()
