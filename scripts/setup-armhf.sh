# Sourced after scripts/setup.sh by the stages that need the 32-bit ARM
# hard-float cross build (scripts/test-arm.sh, scripts/test-packages.sh): adds
# Debian's armhf architecture through multiarch when it is missing and
# installs the cross compiler, qemu-user and the armhf libraries the build and
# its tests use (cmake/arm-linux-gnueabihf.cmake says which serves what).
# Then `build_tree build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake`
# builds the cross build tree.

if ! grep -qx armhf <<< "$(dpkg --print-foreign-architectures)"; then
  echo "Adding the armhf architecture" >&2
  root_command "the cross build needs Debian's armhf architecture added to dpkg" \
    "dpkg --add-architecture armhf"
  "${sudo[@]}" dpkg --add-architecture armhf
  apt_updated=""  # the armhf package lists come with the next update
fi
# libpng-dev:armhf and libcgal-dev:armhf are multiarch: they come in the
# version of the build machine's package, which apt-get brings up to the
# same version. CGAL is header-only; the mesh tool builds on GMP and MPFR.
# OpenCV's armhf -dev packages cannot be installed beside the amd64 ones
# (their highgui and imgcodecs dependencies clash), but its armhf runtime
# libraries can: the cross build takes OpenCV's headers from the amd64
# packages (they are the same on both) and links these .so.406 files.
require_packages g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf qemu-user dpkg-dev \
  libc6:armhf libstdc++6:armhf libjpeg62-turbo-dev:armhf libpng-dev:armhf libgtest-dev:armhf \
  libcgal-dev:armhf libgmp-dev:armhf libmpfr-dev:armhf \
  libopencv-core406:armhf libopencv-imgproc406:armhf libopencv-calib3d406:armhf

armhf_toolchain=-DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
