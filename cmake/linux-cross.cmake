# Cross-compiles the Linux build for another of Debian's architectures, with
# Debian's cross compilers (g++-<triplet>); the tests run under qemu-user:
#   cmake -S . -B build-arch/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake \
#       -DQUORVANE_ARCH=arm64
# QUORVANE_ARCH is the Debian architecture name; it also names the package.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVANE_ARCH)
# Debian architecture, GNU triplet, CMAKE_SYSTEM_PROCESSOR, qemu-user program
# (the same table as scripts/cross.sh).
set(targets
  "i386 i686-linux-gnu i686 qemu-i386"
  "armel arm-linux-gnueabi arm qemu-arm"
  "armhf arm-linux-gnueabihf arm qemu-arm"
  "arm64 aarch64-linux-gnu aarch64 qemu-aarch64"
  "s390x s390x-linux-gnu s390x qemu-s390x"
  "ppc64el powerpc64le-linux-gnu ppc64le qemu-ppc64le"
  "mipsel mipsel-linux-gnu mipsel qemu-mipsel"
  "mips64el mips64el-linux-gnuabi64 mips64 qemu-mips64el"
  "riscv64 riscv64-linux-gnu riscv64 qemu-riscv64")
set(triplet "")
foreach(target IN LISTS targets)
  string(REPLACE " " ";" fields "${target}")
  list(GET fields 0 arch)
  if(arch STREQUAL "${QUORVANE_ARCH}")
    list(GET fields 1 triplet)
    list(GET fields 2 CMAKE_SYSTEM_PROCESSOR)
    list(GET fields 3 qemu)
  endif()
endforeach()
if(NOT triplet)
  message(FATAL_ERROR "QUORVANE_ARCH: one of i386 armel armhf arm64 s390x ppc64el mipsel mips64el riscv64, not '${QUORVANE_ARCH}'")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L /usr/${triplet})
