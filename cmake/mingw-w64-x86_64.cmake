# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64). The -posix compilers
# carry the winpthreads threading model that std::thread needs. How each executable takes the C++ runtime
# is the project's choice (cmake/PexloWindowsCross.cmake), not the toolchain's: the same file builds Qt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PEXLO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PEXLO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PEXLO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PEXLO_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw sysroot only; programs (the build tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${PEXLO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
