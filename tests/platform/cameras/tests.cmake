set(LL_TEST_EXTRA_LIBS ll_resources)
