# OpenCV's modules that the tools use (core, imgproc, calib3d), from Debian's
# -dev packages, as imported targets OpenCV::core, OpenCV::imgproc and
# OpenCV::calib3d. Debian ships OpenCV's CMake configuration only with the
# package of all its modules, so the headers and the three libraries are
# found here one by one: the cross build for ARM finds the armhf runtime
# libraries (libopencv_core.so.406 and so on) with the amd64 packages'
# headers. A build without them sets QUORVELLINTAX_OPENCV_FOUND off and
# leaves out what needs them.
find_path(QUORVELLINTAX_OPENCV_INCLUDE opencv2/core.hpp PATH_SUFFIXES opencv4)
set(QUORVELLINTAX_OPENCV_FOUND ON)
if(NOT QUORVELLINTAX_OPENCV_INCLUDE)
  set(QUORVELLINTAX_OPENCV_FOUND OFF)
endif()
foreach(module core imgproc calib3d)
  find_library(QUORVELLINTAX_OPENCV_${module} NAMES opencv_${module} libopencv_${module}.so.406)
  if(NOT QUORVELLINTAX_OPENCV_${module})
    set(QUORVELLINTAX_OPENCV_FOUND OFF)
  endif()
endforeach()
if(QUORVELLINTAX_OPENCV_FOUND)
  foreach(module core imgproc calib3d)
    add_library(OpenCV::${module} UNKNOWN IMPORTED)
    # As system headers: OpenCV's own code is not held to the project's warnings.
    set_target_properties(OpenCV::${module} PROPERTIES
      IMPORTED_LOCATION ${QUORVELLINTAX_OPENCV_${module}}
      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${QUORVELLINTAX_OPENCV_INCLUDE}
      INTERFACE_INCLUDE_DIRECTORIES ${QUORVELLINTAX_OPENCV_INCLUDE})
  endforeach()
  set_target_properties(OpenCV::imgproc PROPERTIES INTERFACE_LINK_LIBRARIES OpenCV::core)
  set_target_properties(OpenCV::calib3d PROPERTIES INTERFACE_LINK_LIBRARIES OpenCV::imgproc)
else()
  message(STATUS "OpenCV (core, imgproc, calib3d) not found: the camera file and the "
                 "chessboard calibration are not built")
endif()
