# The Debian package: `cpack` in a build tree writes
# packages/quorvellintax_<version>_<arch>.deb, for amd64 from the native
# build and for armhf from the cross build (cmake/arm-linux-gnueabihf.cmake).
# It holds what `cmake --install` puts under /usr: the programs in bin/
# (quorvellintax, quorvellintax-synth, quorvellintax-accuracy and, where
# libpng is found, quorvellintax-preview, where CGAL is found,
# quorvellintax-mesh, and where Eigen is found, quorvellintax-calibrate),
# their manual pages in
# share/man/man1 and the licence as share/doc/quorvellintax/copyright.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvellintax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "turns the frames of a turntable laser-line scan into a PLY point cloud")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Quorvellintax reads the numbered laser and colour JPEG frames of a turntable\n"
       "laser-line 3-D scan from its working directory, finds the laser line in every\n"
       "image row, triangulates each lit point and writes a coloured ASCII PLY point\n"
       "cloud on standard output, ready for MeshLab, CloudCompare or Open3D. The\n"
       "output is the same to the last digit on 32-bit ARM hard-float and x86-64.\n"
       "The package also holds quorvellintax-synth, which writes the frames of a scan\n"
       "of a known object (cylinder, vase, sphere or box) for given scanner settings,\n"
       "and quorvellintax-accuracy, which measures how far a cloud made of such a scan\n"
       "lies from the object's true surface.")
if(TARGET quorvellintax-calibrate)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         "\nquorvellintax-calibrate measures the field of view, the camera distance and\n"
         "the laser offset from a scan of a box of known size, and the real camera\n"
         "(a pinhole with lens distortion), the turntable's axis and the laser plane\n"
         "from a scan of a printed chessboard, for meshes in true millimetres.")
endif()
if(TARGET quorvellintax-preview)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         "\nquorvellintax-preview draws a PLY cloud as a PNG picture of its front, side\n"
         "and top views.")
endif()
if(TARGET quorvellintax-mesh)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         "\nquorvellintax-mesh makes a watertight, coloured triangle mesh of a scan (PLY,\n"
         "STL or OBJ); it links CGAL and is under the GPL, version 3 or later.")
endif()
set(QUORVELLINTAX_MAINTAINER "Quorvellintax developers <quorvellintax@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${QUORVELLINTAX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORVELLINTAX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# The runtime dependencies (libjpeg62-turbo, libpng16-16 for the preview,
# libgmp10 for the mesh tool, libopencv-core406, -imgproc406 and -calib3d406
# for the camera file and the chessboard calibration,
# libc6, libstdc++6, libgcc-s1) come from dpkg-shlibdeps, which reads them off
# the binaries; for the cross build it finds the armhf libraries through
# multiarch. A cross build names
# its Debian architecture from the target triplet.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without dpkg-shlibdeps CPack only warns and writes a package without
# dependencies, which installs and then cannot start a program: the checks
# refuse that, before and after the package is written.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake)
find_program(QUORVELLINTAX_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(QUORVELLINTAX_FILE_UTILITY file)
if(NOT QUORVELLINTAX_DPKG_SHLIBDEPS OR NOT QUORVELLINTAX_FILE_UTILITY)
  message(STATUS "The package target needs dpkg-shlibdeps and file (apt-get install dpkg-dev file) "
                 "and refuses without them")
endif()
if(CMAKE_CROSSCOMPILING)
  find_program(DPKG_ARCHITECTURE dpkg-architecture)
  if(DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(COMMAND ${DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()

include(CPack)
