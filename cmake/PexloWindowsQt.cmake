# Qt for the mingw-w64 cross build: the prefix that scripts/windows-qt provides, named by PEXLO_WINDOWS_QT
# or found in that script's cache folder. Without it the window is left out and the Qt-free parts build
# as before. Sets PEXLO_WINDOWS_QT_FOUND.
set(PEXLO_WINDOWS_QT "" CACHE PATH "Qt 6 for mingw-w64 (scripts/windows-qt prints it); empty: look in its cache")

set(pexlo_qt_prefix "${PEXLO_WINDOWS_QT}")
if(NOT pexlo_qt_prefix)
  if(DEFINED ENV{PEXLO_QT_CACHE})
    set(pexlo_qt_cache "$ENV{PEXLO_QT_CACHE}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(pexlo_qt_cache "$ENV{XDG_CACHE_HOME}/pexlo")
  else()
    set(pexlo_qt_cache "$ENV{HOME}/.cache/pexlo")
  endif()
  # Only folders the script finished; the newest if there are several.
  file(GLOB pexlo_qt_markers "${pexlo_qt_cache}/qt6-base-6.*-mingw64-*/.pexlo-complete")
  list(SORT pexlo_qt_markers ORDER DESCENDING)
  if(pexlo_qt_markers)
    list(GET pexlo_qt_markers 0 pexlo_qt_marker)
    get_filename_component(pexlo_qt_prefix "${pexlo_qt_marker}" DIRECTORY)
  endif()
endif()

set(PEXLO_WINDOWS_QT_FOUND OFF)
if(pexlo_qt_prefix AND EXISTS "${pexlo_qt_prefix}/lib/cmake/Qt6/Qt6Config.cmake")
  set(PEXLO_WINDOWS_QT_FOUND ON)
  set(PEXLO_WINDOWS_QT_PREFIX "${pexlo_qt_prefix}")
  message(STATUS "Qt for mingw-w64: ${pexlo_qt_prefix}")
  # The toolchain searches packages inside its find roots only; Qt's own qt.toolchain.cmake names the
  # toolchain path of the machine that built it, so the host tools (moc, uic, rcc) are named here.
  list(APPEND CMAKE_FIND_ROOT_PATH "${pexlo_qt_prefix}")
  set(QT_HOST_PATH /usr CACHE PATH "Host Qt whose tools the cross build runs")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake folder of the host Qt")
elseif(pexlo_qt_prefix)
  message(WARNING "${pexlo_qt_prefix} holds no Qt 6 (lib/cmake/Qt6): the window is not built")
else()
  message(STATUS "No Qt for mingw-w64 (scripts/windows-qt provides it): the window is not built")
endif()

# The window's process shares one C++ runtime with the Qt DLLs: it imports libstdc++, libgcc and
# winpthreads as they do, and these DLLs sit beside it.
function(pexlo_mingw_runtime_dlls out_var)
  set(dlls)
  foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(path "${path}" REALPATH)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know ${name}")
    endif()
    list(APPEND dlls "${path}")
  endforeach()
  set(${out_var} ${dlls} PARENT_SCOPE)
endfunction()

# Copies what a Qt executable needs beside it, after every build of the target: the Qt and runtime DLLs,
# platforms/ (windows, and offscreen for the tests) and styles/. Further Qt modules by name (Test).
function(pexlo_windows_deploy target)
  pexlo_mingw_runtime_dlls(runtime)
  set(qt "${PEXLO_WINDOWS_QT_PREFIX}")
  set(modules)
  foreach(module IN LISTS ARGN)
    list(APPEND modules ${qt}/bin/Qt6${module}.dll)
  endforeach()
  set(dir $<TARGET_FILE_DIR:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/platforms ${dir}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PEXLO_WINDOWS_QT_DLLS} ${modules} ${runtime} ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt}/plugins/platforms/qwindows.dll
            ${qt}/plugins/platforms/qoffscreen.dll ${dir}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt}/plugins/styles/qwindowsvistastyle.dll ${dir}/styles
    VERBATIM)
endfunction()

# The same folder in an installation: DESTINATION is the folder of the executable.
function(pexlo_windows_install_runtime destination)
  pexlo_mingw_runtime_dlls(runtime)
  set(qt "${PEXLO_WINDOWS_QT_PREFIX}")
  install(FILES ${PEXLO_WINDOWS_QT_DLLS} ${runtime} DESTINATION ${destination})
  install(FILES ${qt}/plugins/platforms/qwindows.dll DESTINATION ${destination}/platforms)
  install(FILES ${qt}/plugins/styles/qwindowsvistastyle.dll DESTINATION ${destination}/styles)
endfunction()

if(PEXLO_WINDOWS_QT_FOUND)
  set(PEXLO_WINDOWS_QT_DLLS
    ${pexlo_qt_prefix}/bin/Qt6Core.dll ${pexlo_qt_prefix}/bin/Qt6Gui.dll ${pexlo_qt_prefix}/bin/Qt6Widgets.dll)
endif()
