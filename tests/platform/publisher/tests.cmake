# The game loads libcurl only when a collector is named: neither the game
# nor a library it needs may name libcurl.
if(TARGET lashline AND NOT EMSCRIPTEN)
  find_program(LL_READELF readelf)
  add_test(NAME lashline_not_linked_to_libcurl
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:lashline> -DREADELF=${LL_READELF}
                   -P ${PROJECT_SOURCE_DIR}/tests/platform/publisher/check_not_linked_to_libcurl.cmake)
endif()
