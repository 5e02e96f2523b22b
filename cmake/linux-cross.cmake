# Cross-compiles the Linux build for another of Debian's architectures, with
# Debian's cross compilers (g++-<triplet>); the tests run under qemu-user:
#   cmake -S . -B build-arch/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake \
#       -DQUORVANE_ARCH=arm64
# QUORVANE_ARCH is the Debian architecture name; it also names the package.
# Its triplet, processor and qemu-user program come from the table of
# architectures, scripts/architectures.txt.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVANE_ARCH)
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../scripts/architectures.txt" rows REGEX "^[a-z0-9]")
set(triplet "")
set(known "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE " +" ";" fields "${row}")
  list(GET fields 0 arch)
  list(APPEND known "${arch}")
  if(arch STREQUAL "${QUORVANE_ARCH}")
    list(GET fields 1 triplet)
    list(GET fields 2 CMAKE_SYSTEM_PROCESSOR)
    list(GET fields 3 qemu)
  endif()
endforeach()
if(NOT triplet)
  list(JOIN known " " known)
  message(FATAL_ERROR "QUORVANE_ARCH: one of ${known}, not '${QUORVANE_ARCH}'")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L /usr/${triplet})
