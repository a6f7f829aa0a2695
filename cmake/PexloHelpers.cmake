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

# Precompiled headers: the standard library, nlohmann/json, fmt, GoogleTest and the common Qt headers
# are parsed once per kind of target instead of once per file. GCC takes a precompiled header only where
# the macros and options it was built with match (else -Winvalid-pch warns and the headers are read as
# text), so every target uses the header of its kind, built once by a target of that kind's links:
#   base  platform and app (no fmt)        core  every other core library (fmt)
#   qt    the window (Qt, position-independent)
# and for each a test variant with GoogleTest and GoogleMock on top. A library's kind is the widest
# kind of what it links, so new libraries and tests find theirs without a line of their own.
# Off by default: in the Debug build the headers are 130-180 MB, and loading them cost a test file more
# than it saved (CPU per file, sampled: core libraries 16 % less, test files 31 % more).
option(PEXLO_PCH "Precompile the common headers" OFF)

set(PEXLO_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <ctime> <exception>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <regex> <set> <sstream>
  <stdexcept> <string> <string_view> <system_error> <thread> <utility> <vector>
  <nlohmann/json.hpp>)
set(PEXLO_PCH_HEADERS_core <fmt/format.h>)
set(PEXLO_PCH_HEADERS_qt <fmt/format.h> <QObject> <QString> <QWidget> <QLabel> <QPushButton> <QThread>
  <QVBoxLayout> <QHBoxLayout>)
set(PEXLO_PCH_LINKS_base nlohmann_json::nlohmann_json Threads::Threads)
set(PEXLO_PCH_LINKS_core ${PEXLO_PCH_LINKS_base} fmt::fmt)
set(PEXLO_PCH_LINKS_qt ${PEXLO_PCH_LINKS_core} Qt6::Widgets)
set(PEXLO_PCH_RANK_base 0)
set(PEXLO_PCH_RANK_core 1)
set(PEXLO_PCH_RANK_qt 2)

# The target that builds the precompiled header of one kind ("core", "core_test", ...).
function(pexlo_pch_owner kind)
  set(owner pexlo_pch_${kind})
  if(TARGET ${owner})
    return()
  endif()
  string(REGEX REPLACE "_test$" "" base_kind ${kind})
  set(source ${PROJECT_BINARY_DIR}/pch/${kind}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Builds the precompiled header of the ${kind} targets.\n")
  add_library(${owner} OBJECT ${source})
  target_link_libraries(${owner} PRIVATE ${PEXLO_PCH_LINKS_${base_kind}})
  set(headers ${PEXLO_PCH_HEADERS} ${PEXLO_PCH_HEADERS_${base_kind}})
  if(NOT base_kind STREQUAL kind)
    target_link_libraries(${owner} PRIVATE GTest::gtest GTest::gmock)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${owner} PRIVATE ${headers})
  pexlo_warnings(${owner})
endfunction()

# The kind of a target from what it links: the widest kind among its pexlo_ libraries and the outside
# libraries named directly.
function(pexlo_pch_kind_of out_var deps)
  set(kind base)
  foreach(dep IN LISTS deps)
    set(dep_kind base)
    if(dep MATCHES "^Qt6::")
      set(dep_kind qt)
    elseif(dep MATCHES "^fmt::")
      set(dep_kind core)
    elseif(TARGET ${dep})
      get_target_property(linked_kind ${dep} PEXLO_PCH_KIND)
      if(linked_kind)
        set(dep_kind ${linked_kind})
      endif()
    endif()
    if(PEXLO_PCH_RANK_${dep_kind} GREATER PEXLO_PCH_RANK_${kind})
      set(kind ${dep_kind})
    endif()
  endforeach()
  set(${out_var} ${kind} PARENT_SCOPE)
endfunction()

function(pexlo_use_pch target kind)
  set_property(TARGET ${target} PROPERTY PEXLO_PCH_KIND ${kind})
  if(NOT PEXLO_PCH)
    return()
  endif()
  get_target_property(test ${target} PEXLO_TEST)
  if(test)
    set(kind ${kind}_test)
  endif()
  pexlo_pch_owner(${kind})
  target_precompile_headers(${target} REUSE_FROM pexlo_pch_${kind})
endfunction()

# Unity builds: each target's sources are compiled a few at a time as one file, so the standard library,
# nlohmann/json, fmt, GoogleTest and Qt are parsed once per batch instead of once per file. Names at file
# level (anonymous namespaces included) must then differ between the files of one target; a file that
# cannot yet is listed in PEXLO_UNITY_SKIP of its folder.
option(PEXLO_UNITY "Compile each target's sources in batches (unity build)" ON)
set(PEXLO_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

function(pexlo_use_unity target)
  if(NOT PEXLO_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PEXLO_UNITY_BATCH})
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
  pexlo_pch_kind_of(kind "${ARG_DEPS}")
  pexlo_use_pch(pexlo_${ARG_NAME} ${kind})
  pexlo_use_unity(pexlo_${ARG_NAME})
endfunction()

# One GoogleTest executable per test folder, with a CTest label. The executables of each label are
# built together by the target pexlo_tests_<label> (the sanitizer presets build only theirs).
function(pexlo_test)
  cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  pexlo_warnings(${ARG_NAME})
  set_property(TARGET ${ARG_NAME} PROPERTY PEXLO_TEST TRUE)
  pexlo_pch_kind_of(kind "${ARG_DEPS}")
  pexlo_use_pch(${ARG_NAME} ${kind})
  pexlo_use_unity(${ARG_NAME})
  if(NOT TARGET pexlo_tests_${ARG_LABEL})
    add_custom_target(pexlo_tests_${ARG_LABEL})
  endif()
  add_dependencies(pexlo_tests_${ARG_LABEL} ${ARG_NAME})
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
