# Cross-compiles a Windows build with Debian's mingw-w64:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake -DQUORVANE_WINDOWS=win32
# QUORVANE_WINDOWS names the build, a row of scripts/windows.txt, where its
# compiler and processor come from.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVANE_WINDOWS)
include("${CMAKE_CURRENT_LIST_DIR}/table.cmake")
quorvane_table_row(windows "${QUORVANE_WINDOWS}" windows)
if(NOT windows_FOUND)
  list(JOIN windows_KEYS " " known)
  message(FATAL_ERROR "QUORVANE_WINDOWS: one of ${known}, not '${QUORVANE_WINDOWS}'")
endif()
find_program(QUORVANE_WINDOWS_CXX ${windows_triplet}-g++)
if(NOT QUORVANE_WINDOWS_CXX)
  message(FATAL_ERROR "QUORVANE_WINDOWS=${QUORVANE_WINDOWS}: no ${windows_triplet}-g++ here "
    "(scripts/windows.txt: Debian's package ${windows_compiler})")
endif()
set(QUORVANE_WINDOWS_PROCESSOR ${windows_processor})
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${windows_triplet}")
set(CMAKE_CXX_COMPILER ${windows_triplet}-g++)
set(CMAKE_RC_COMPILER ${windows_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${windows_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
