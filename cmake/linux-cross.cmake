# Cross-compiles the Linux build for another of Debian's architectures, with
# Debian's cross compilers; the tests run under qemu-user:
#   cmake -S . -B build-arch/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake \
#       -DQUORVANE_ARCH=arm64
# QUORVANE_ARCH is the Debian architecture name; it also names the package.
# Its triplet, processor and qemu-user command come from the table of
# architectures, scripts/architectures.txt.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVANE_ARCH)
include("${CMAKE_CURRENT_LIST_DIR}/table.cmake")
quorvane_table_row(architectures "${QUORVANE_ARCH}" arch)
if(NOT arch_FOUND)
  list(JOIN arch_KEYS " " known)
  message(FATAL_ERROR "QUORVANE_ARCH: one of ${known}, not '${QUORVANE_ARCH}'")
endif()
find_program(QUORVANE_CROSS_CXX ${arch_triplet}-g++)
if(NOT QUORVANE_CROSS_CXX)
  message(FATAL_ERROR "QUORVANE_ARCH=${QUORVANE_ARCH}: no ${arch_triplet}-g++ here "
    "(scripts/architectures.txt: Debian's package ${arch_compiler})")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${arch_processor})
set(CMAKE_CXX_COMPILER ${arch_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${arch_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${arch_qemu} -L /usr/${arch_triplet})
if(NOT arch_qemu_cpu STREQUAL "-")
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${arch_qemu_cpu})
endif()
