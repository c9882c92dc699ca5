# The collector's library; its PostgreSQL tests start a server of their own
# when LASHLINE_POSTGRES_TESTS=1 (./test --full), else they are skipped.
set(LL_TEST_EXTRA_LIBS lashline_collect)

# The program itself, started and stopped by a script.
if(TARGET lashline-collect)
  add_test(NAME lashline_collect_program
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/collect/check_collect_program.sh
                   $<TARGET_FILE:lashline-collect>)
endif()
