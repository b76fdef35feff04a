# Sourced after scripts/setup.sh by the stages that need the 32-bit ARM
# hard-float cross build (scripts/test-arm.sh, scripts/test-packages.sh): adds
# Debian's armhf architecture through multiarch when it is missing and
# installs the cross compiler, qemu-user and the armhf libraries the build and
# its tests use (setup.sh's armhf_packages; cmake/arm-linux-gnueabihf.cmake
# says which serves what).
# Then `build_tree build-armhf "$armhf_toolchain"` builds the cross build tree.

add_armhf_architecture
require_packages "${armhf_packages[@]}"

armhf_toolchain=-DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
