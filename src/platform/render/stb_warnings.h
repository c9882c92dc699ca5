// Silences the warnings of the stb single-file libraries, which are
// compiled privately (static) inside the files that use them, so no other
// module's copy of stb can clash with ours. Internal to the render module.
#pragma once

#if defined(__GNUC__)
#define LL_STB_BEGIN                                                         \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wall\"") \
      _Pragma("GCC diagnostic ignored \"-Wextra\"")                          \
          _Pragma("GCC diagnostic ignored \"-Wpedantic\"")                   \
              _Pragma("GCC diagnostic ignored \"-Wunused-function\"")        \
                  _Pragma("GCC diagnostic ignored \"-Wsign-compare\"")       \
                      _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")
#define LL_STB_END _Pragma("GCC diagnostic pop")
#else
#define LL_STB_BEGIN
#define LL_STB_END
#endif
