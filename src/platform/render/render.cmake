# What the render module needs beyond its sources:
# - the stb headers (compiled privately inside the module, never the system
#   libstb, so the web build can reuse the same headers);
# - the interface font, copied into assets/Fonts/ at configure time. It is a
#   build product (see .gitignore), so a fresh clone gets it from the
#   fonts-dejavu-core package.

if(NOT TARGET lashline_stb)
  find_path(LASHLINE_STB_INCLUDE_DIR stb_truetype.h
            PATHS /usr/include/stb /usr/local/include/stb
            PATH_SUFFIXES stb
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT LASHLINE_STB_INCLUDE_DIR)
    message(FATAL_ERROR "stb_truetype.h not found: install libstb-dev")
  endif()
  add_library(lashline_stb INTERFACE)
  target_include_directories(lashline_stb SYSTEM INTERFACE ${LASHLINE_STB_INCLUDE_DIR})
endif()

set(LASHLINE_UI_FONT ${PROJECT_SOURCE_DIR}/assets/Fonts/DejaVuSans-Bold.ttf)
if(NOT EXISTS ${LASHLINE_UI_FONT})
  find_file(LASHLINE_DEJAVU_SANS_BOLD DejaVuSans-Bold.ttf
            PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu
                  /usr/share/fonts/TTF /usr/local/share/fonts
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(LASHLINE_DEJAVU_SANS_BOLD)
    # Copied under a temporary name and renamed, so two configures at once
    # never leave half a font behind.
    file(MAKE_DIRECTORY ${PROJECT_SOURCE_DIR}/assets/Fonts)
    string(RANDOM LENGTH 8 font_suffix)
    file(COPY_FILE ${LASHLINE_DEJAVU_SANS_BOLD} ${LASHLINE_UI_FONT}.${font_suffix}.part)
    file(RENAME ${LASHLINE_UI_FONT}.${font_suffix}.part ${LASHLINE_UI_FONT})
    message(STATUS "Packaged the interface font: ${LASHLINE_UI_FONT}")
  else()
    message(WARNING "DejaVuSans-Bold.ttf not found: install fonts-dejavu-core and configure "
                    "again; until then the renderer cannot start.")
  endif()
endif()
