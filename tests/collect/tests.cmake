# The collector's library; its PostgreSQL tests start a server of their own
# when LASHLINE_POSTGRES_TESTS=1 (./test --full), else they are skipped.
set(LL_TEST_EXTRA_LIBS lashline_collect)
