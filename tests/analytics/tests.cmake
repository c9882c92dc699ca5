# The game's runs against a collector in the test's own process.
set(LL_TEST_EXTRA_LIBS lashline_collect)
