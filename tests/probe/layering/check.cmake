# Builds the two layering targets: the allowed one must compile, the forbidden one must fail because the
# engine header is not found (not for any other reason).
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target probe_layering_allowed
                RESULT_VARIABLE allowed_result OUTPUT_VARIABLE allowed_output ERROR_VARIABLE allowed_output)
if(NOT allowed_result EQUAL 0)
  message(FATAL_ERROR "a source that includes probe and platform headers does not compile:\n${allowed_output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target probe_layering_forbidden
                RESULT_VARIABLE forbidden_result OUTPUT_VARIABLE forbidden_output ERROR_VARIABLE forbidden_output)
if(forbidden_result EQUAL 0)
  message(FATAL_ERROR "an engine header included from probe's view compiled; the layering is not enforced")
endif()
if(NOT forbidden_output MATCHES "engine/scan_data\\.h[:']? (No such file|file not found)")
  message(FATAL_ERROR "the forbidden include failed, but not for the missing engine header:\n${forbidden_output}")
endif()
message(STATUS "probe sees platform, not engine")
