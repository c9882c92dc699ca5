# OpenAL reads its drivers once per process: the cases that open a real
# OpenAL device run as programs of their own with their driver set (the
# main run skips them).
add_test(NAME test_platform_audio_openal_null
         COMMAND $<TARGET_FILE:test_platform_audio> --gtest_filter=OpenAlNullOutput.*
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(test_platform_audio_openal_null PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null")
add_test(NAME test_platform_audio_openal_no_device
         COMMAND $<TARGET_FILE:test_platform_audio> --gtest_filter=OpenAlNoDevice.*
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(test_platform_audio_openal_no_device PROPERTIES
                     ENVIRONMENT "ALSOFT_DRIVERS=no-such-driver")
