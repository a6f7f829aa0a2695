# Warnings shared by every target of ours.
function(pexlo_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Wcast-align -Woverloaded-virtual)
  endif()
endfunction()

# The folders of src/ a library may include from, as an include directory of its own: links named like
# the folders, for the library's own folder and those of the libraries it declares (pexlo_engine ->
# engine/). A library sees its own view and, through the link interface, the views of its dependencies,
# so an include of a folder it does not depend on fails to compile.
function(pexlo_include_view target view folders)
  set(dir ${PROJECT_BINARY_DIR}/include_views/${view})
  file(MAKE_DIRECTORY ${dir})
  # Rebuilt at every configure so that a dropped dependency drops its link (file(REMOVE) removes the
  # link, never what it points to).
  file(GLOB stale LIST_DIRECTORIES true ${dir}/*)
  foreach(link IN LISTS stale)
    file(REMOVE ${link})
  endforeach()
  foreach(folder IN LISTS folders)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${dir}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${dir})
endfunction()

# One core library per src/ folder. Usage: pexlo_library(NAME engine SOURCES ... DEPS ...)
function(pexlo_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(pexlo_${ARG_NAME} STATIC ${ARG_SOURCES})
  set(folders ${ARG_NAME})
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^pexlo_(.+)$")
      list(APPEND folders ${CMAKE_MATCH_1})
    endif()
  endforeach()
  pexlo_include_view(pexlo_${ARG_NAME} ${ARG_NAME} "${folders}")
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
