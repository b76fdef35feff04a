# Cross build for 32-bit ARM hard-float Linux (Debian armhf), the scanner's own
# board: Debian's g++-arm-linux-gnueabihf, with the armhf libraries from Debian
# multiarch (libjpeg62-turbo-dev:armhf, libpng-dev:armhf, libgtest-dev:armhf)
# under /usr/lib/arm-linux-gnueabihf. scripts/setup-armhf.sh installs all of
# them.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
#
# Which armhf package serves what: libjpeg62-turbo-dev:armhf the program, the
# JPEG writer and the synthesiser; libpng-dev:armhf the preview;
# libgtest-dev:armhf the tests; libstdc++6:armhf (with libc6:armhf) running
# them under qemu; libopencv-core406:armhf, libopencv-imgproc406:armhf and
# libopencv-calib3d406:armhf the camera file and the chessboard calibration,
# with the amd64 packages' OpenCV headers (cmake/OpenCV.cmake). Benchmarks are not built here, so libbenchmark-dev:armhf is
# not needed; a tool whose library has no armhf package installed is left out
# (see CONTRIBUTING.md).
#
# The compiler's defaults are Debian's armhf baseline: -march=armv7-a+fp,
# -mfloat-abi=hard, the VFPv3-D16 unit (no fused multiply-add), Thumb-2.
# Test binaries run under qemu user emulation (Debian's qemu-user), through
# CMAKE_CROSSCOMPILING_EMULATOR, so ctest and gtest_discover_tests work
# without binfmt_misc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# Libraries and headers only for the target: the multiarch directories
# (lib/arm-linux-gnueabihf) are searched through CMAKE_LIBRARY_ARCHITECTURE,
# and the x86-64 ones never are. Programs (qemu, dpkg) are the build
# machine's.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The run-time root for qemu's -L: the armhf packages installed through
# multiarch (libc6, libstdc++6, libjpeg62-turbo :armhf), as on a board. Not
# /usr/arm-linux-gnueabihf: its loader comes from libc6-armhf-cross, a
# different build of the C library than libc6:armhf, and since the loader
# searches lib/arm-linux-gnueabihf first it would load the other build's
# libc.so.6; the mismatched pair crashes in the first fork().
set(QUORVELLINTAX_ARM_SYSROOT / CACHE PATH "Run-time root (-L) for qemu-arm")
find_program(QUORVELLINTAX_QEMU_ARM NAMES qemu-arm qemu-arm-static)
if(QUORVELLINTAX_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVELLINTAX_QEMU_ARM};-L;${QUORVELLINTAX_ARM_SYSROOT}")
endif()
