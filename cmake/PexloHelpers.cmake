# Warnings shared by every target of ours.
function(pexlo_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Wcast-align -Woverloaded-virtual)
  endif()
endfunction()

# One core library per src/ folder. Usage: pexlo_library(NAME engine SOURCES ... DEPS ...)
function(pexlo_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(pexlo_${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(pexlo_${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pexlo_${ARG_NAME} PUBLIC ${ARG_DEPS})
  pexlo_warnings(pexlo_${ARG_NAME})
endfunction()

# One GoogleTest executable per test folder, with a CTest label.
function(pexlo_test)
  cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  pexlo_warnings(${ARG_NAME})
  if(CMAKE_CROSSCOMPILING AND WIN32)
    # Under wine every process start costs seconds: the whole executable is one CTest test, and the
    # fixtures are reached through wine's drive for the host's root.
    target_compile_definitions(${ARG_NAME} PRIVATE PEXLO_FIXTURES_DIR="Z:${PROJECT_SOURCE_DIR}/tests/fixtures")
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} --gtest_color=no)
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 600)
  else()
    target_compile_definitions(${ARG_NAME} PRIVATE PEXLO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    gtest_discover_tests(${ARG_NAME} PROPERTIES LABELS ${ARG_LABEL} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
