# Debian packages made by CPack (`cpack -G DEB` in the build tree, or
# scripts/package): one package per install component.
#
#   orvstation            the station and orv-convert, desktop entry, icons,
#                         AppStream metainfo, man pages
#   orvstation-tools      sonar-sim, the simulated head for integrators
#   libvodovuzideve<N>    the device library (N: its SONAME version)
#   libvodovuzideve-dev   its headers, CMake package and link name
#
# Library dependencies are computed by dpkg-shlibdeps; the QML modules the
# station loads at run time are no link dependencies and are listed here.

set(orv_pkg_dir ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(orv_pkg_out ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(orv_sdk_runtime_pkg libvodovuzideve${PROJECT_VERSION_MAJOR})

# Man pages and the changelog carry the version and are installed compressed,
# as Debian's policy wants them (gzip -9n: no name or time stamp inside).
function(orv_gzip_configured source output)
  configure_file(${source} ${orv_pkg_out}/plain/${output} @ONLY)
  execute_process(COMMAND gzip -9nc ${orv_pkg_out}/plain/${output}
    OUTPUT_FILE ${orv_pkg_out}/${output}.gz COMMAND_ERROR_IS_FATAL ANY)
endfunction()
foreach(page orvstation orv-convert sonar-sim)
  orv_gzip_configured(${orv_pkg_dir}/man/${page}.1 ${page}.1)
endforeach()
orv_gzip_configured(${orv_pkg_dir}/changelog changelog)
configure_file(${orv_pkg_dir}/com.orvantis.orvstation.metainfo.xml
  ${orv_pkg_out}/com.orvantis.orvstation.metainfo.xml @ONLY)

install(FILES ${orv_pkg_dir}/com.orvantis.orvstation.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT station)
install(FILES ${orv_pkg_out}/com.orvantis.orvstation.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT station)
install(FILES ${orv_pkg_dir}/icons/orvstation.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT station)
install(DIRECTORY ${orv_pkg_dir}/icons/hicolor
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT station)
install(FILES ${orv_pkg_out}/orvstation.1.gz ${orv_pkg_out}/orv-convert.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT station)
install(FILES ${orv_pkg_out}/sonar-sim.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)

# Every package carries its own copyright file and changelog.
foreach(pair station:orvstation tools:orvstation-tools sdk-runtime:${orv_sdk_runtime_pkg}
        sdk-dev:libvodovuzideve-dev)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${orv_pkg_dir}/copyright ${orv_pkg_out}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME orvstation)
set(CPACK_PACKAGE_VENDOR Orvantis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvantis station developers <station@orvantis.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL station tools sdk-runtime sdk-dev)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The station's executables link the device library from the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_CURRENT_BINARY_DIR}/sdk)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_COMPONENT_STATION_DEPENDS sdk-runtime)
set(CPACK_DEBIAN_STATION_PACKAGE_NAME orvstation)
set(CPACK_DEBIAN_STATION_PACKAGE_SECTION science)
set(CPACK_DEBIAN_STATION_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-window, qml6-module-qtquick-layouts, qml6-module-qtquick-dialogs, \
qml6-module-qtquick-shapes, qml6-module-qtqml, qml6-module-qtqml-models, \
qml6-module-qtqml-workerscript, qml6-module-qt-labs-settings, qml6-module-qt-labs-folderlistmodel, \
libqt6svg6")
set(CPACK_DEBIAN_STATION_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
set(CPACK_DEBIAN_STATION_PACKAGE_SUGGESTS "orvstation-tools")
set(CPACK_COMPONENT_STATION_DESCRIPTION
  "display and control station of a forward-looking imaging sonar
The station finds an Orvantis sonar head on the network, configures it over
TCP, receives its UDP data stream and draws every frame as a coloured fan
image with range and bearing scales. It records the stream, plays
recordings back and exports them to video, pictures, Echoview and NetCDF-4
files.
.
orv-convert makes the same exports from the command line, without a
display.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME orvstation-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
  "simulated sonar head for integrators of Orvantis sonars
sonar-sim answers discovery probes, obeys the command protocol and streams
synthetic or recorded sonar data, with faults on demand (lost, reordered,
corrupt and malformed packets, a head that refuses or ignores commands).
It serves demonstrations, integration work and tests of programs that
speak the head's protocol.")

set(CPACK_DEBIAN_SDK-RUNTIME_PACKAGE_NAME ${orv_sdk_runtime_pkg})
set(CPACK_DEBIAN_SDK-RUNTIME_PACKAGE_SECTION libs)
# A shlibs file for programs built against the library, and the loader cache
# refreshed by libc's ldconfig trigger rather than by maintainer scripts
# (CPack would write postinst/postrm calling ldconfig unless the package
# brings its own).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_SDK-RUNTIME_PACKAGE_CONTROL_EXTRA
  ${orv_pkg_dir}/deb-control/sdk-runtime/triggers
  ${orv_pkg_dir}/deb-control/sdk-runtime/postinst
  ${orv_pkg_dir}/deb-control/sdk-runtime/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_SDK-RUNTIME_DESCRIPTION
  "device library of Orvantis forward-looking imaging sonars
VoDovuzidEVE decodes the sonar's packet header, places packets in their
frame, forms sector images and speaks the head's command protocol.
.
This package holds the shared library.")

set(CPACK_COMPONENT_SDK-DEV_DEPENDS sdk-runtime)
set(CPACK_DEBIAN_SDK-DEV_PACKAGE_NAME libvodovuzideve-dev)
set(CPACK_DEBIAN_SDK-DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_SDK-DEV_DESCRIPTION
  "device library of Orvantis forward-looking imaging sonars - development files
VoDovuzidEVE decodes the sonar's packet header, places packets in their
frame, forms sector images and speaks the head's command protocol.
.
This package holds the headers and the CMake package:
find_package(VoDovuzidEVE) and VoDovuzidEVE::VoDovuzidEVE.")

include(CPack)
