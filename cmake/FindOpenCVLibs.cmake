# Debian's OpenCV packages ship no OpenCVConfig.cmake: find headers and the
# three libraries the station uses directly and wrap them as imported targets.
# The station's libraries link core and imgproc; videoio only the video
# writer module (processClass/videoio/), loaded when a video is written.
find_path(OpenCVLibs_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
foreach(mod core imgproc videoio)
  find_library(OpenCVLibs_${mod}_LIBRARY NAMES opencv_${mod})
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVLibs REQUIRED_VARS
  OpenCVLibs_INCLUDE_DIR OpenCVLibs_core_LIBRARY OpenCVLibs_imgproc_LIBRARY OpenCVLibs_videoio_LIBRARY)

if(OpenCVLibs_FOUND)
  foreach(mod core imgproc videoio)
    if(NOT TARGET OpenCV::${mod})
      add_library(OpenCV::${mod} UNKNOWN IMPORTED)
      set_target_properties(OpenCV::${mod} PROPERTIES
        IMPORTED_LOCATION "${OpenCVLibs_${mod}_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${OpenCVLibs_INCLUDE_DIR}")
    endif()
  endforeach()
  set_property(TARGET OpenCV::imgproc APPEND PROPERTY INTERFACE_LINK_LIBRARIES OpenCV::core)
  set_property(TARGET OpenCV::videoio APPEND PROPERTY INTERFACE_LINK_LIBRARIES OpenCV::core)
endif()
