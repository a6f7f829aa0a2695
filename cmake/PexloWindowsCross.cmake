# What the mingw-w64 cross build needs besides the compiler: the header-only dependencies, GoogleTest
# built from Debian's sources, and the wine set-up that CTest runs the Windows executables in.

# Header-only libraries come from the host's include folder through folders of their own, so that the
# cross compiler sees these two libraries and nothing else of the host's headers (which are glibc's).
set(PEXLO_HOST_INCLUDE_DIR /usr/include CACHE PATH "Host folder holding the nlohmann and fmt headers")
set(PEXLO_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the cross build")

function(pexlo_cross_header_library target folder)
  set(include_dir ${CMAKE_BINARY_DIR}/cross-include/${folder})
  if(NOT EXISTS ${PEXLO_HOST_INCLUDE_DIR}/${folder})
    message(FATAL_ERROR "${PEXLO_HOST_INCLUDE_DIR}/${folder} is missing; run scripts/setup")
  endif()
  file(MAKE_DIRECTORY ${include_dir})
  file(CREATE_LINK ${PEXLO_HOST_INCLUDE_DIR}/${folder} ${include_dir}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${include_dir})
endfunction()

pexlo_cross_header_library(pexlo_cross_json nlohmann)
add_library(nlohmann_json::nlohmann_json ALIAS pexlo_cross_json)

pexlo_cross_header_library(pexlo_cross_fmt fmt)
target_compile_definitions(pexlo_cross_fmt INTERFACE FMT_HEADER_ONLY=1)
add_library(fmt::fmt ALIAS pexlo_cross_fmt)
add_library(fmt::fmt-header-only ALIAS pexlo_cross_fmt)

# The C++ runtime (libstdc++, libgcc, winpthreads) is linked into each executable, so that it runs
# anywhere without the compiler's DLLs, except into those that link Qt (PEXLO_SHARED_RUNTIME): those
# import it from the DLLs the Qt DLLs import too, so that their process has one runtime. Build folders
# configured when the toolchain linked everything statically carry those flags in their cache.
string(REGEX REPLACE " *-static(-libgcc|-libstdc\\+\\+)?" "" pexlo_exe_flags "${CMAKE_EXE_LINKER_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS "${pexlo_exe_flags}" CACHE STRING "Flags used by the linker" FORCE)
set(pexlo_static_runtime "$<NOT:$<BOOL:$<TARGET_PROPERTY:PEXLO_SHARED_RUNTIME>>>")
add_link_options("$<${pexlo_static_runtime}:-static>" "$<${pexlo_static_runtime}:-static-libgcc>"
  "$<${pexlo_static_runtime}:-static-libstdc++>")

if(NOT PEXLO_BUILD_TESTS)
  return()
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${PEXLO_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Wine runs every cross-built executable that CTest starts, in a prefix of this build folder, made once.
find_program(PEXLO_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PEXLO_WINE NAMES wine64)
find_program(PEXLO_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PEXLO_WINESERVER NAMES wineserver)
if(NOT PEXLO_WINE OR NOT PEXLO_WINESERVER)
  message(WARNING "wine64 was not found (run scripts/setup): the Windows tests are built but cannot run")
  return()
endif()

set(PEXLO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

add_custom_command(
  OUTPUT ${PEXLO_WINEPREFIX}/system.reg
  COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh wineboot -i
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${PEXLO_WINEPREFIX} ${PEXLO_WINESERVER} -w
  COMMENT "Creating the wine prefix for the Windows tests"
  VERBATIM)
add_custom_target(pexlo_wineprefix ALL DEPENDS ${PEXLO_WINEPREFIX}/system.reg)
