# Precompiled headers for the Qt-heavy targets: the Qt and standard headers
# that nearly every source of the station, its tests, fuzz targets and
# benchmarks includes, parsed once per PCH instead of once per source.
#
#   orv_precompile(target)                  own PCH of the common headers
#   orv_precompile(target REUSE_FROM other) the PCH of `other`, built once
#   orv_precompile_owner(name LIBS ... [HEADERS ...])
#                                           an empty executable that only
#                                           carries a PCH for a group of
#                                           executables to reuse
#
# A reused PCH needs the reusing target's compile flags to agree with the
# owner's: the same options and at least the owner's macro definitions
# (clang refuses a PCH whose macros differ; gcc silently parses the headers
# again). An owner therefore links only what every member of its group links.
#
# ccache serves PCH builds only with CCACHE_SLOPPINESS=pch_defines,time_macros,
# include_file_mtime,include_file_ctime (the PCH is newer than the build's
# start): a ccache launcher is wrapped below to run with them, so that every
# way of building (scripts/, .ci/run, a developer's own cmake line) is
# cached alike; the flags further down make the PCH and its users
# reproducible for it.
#
# On by default for clang (the sanitizer and fuzz trees), where a source's
# compile time drops by a sixth to a third; gcc's precompiled headers (about
# 250 MB each) were measured no faster, so gcc builds parse as before.
# -DORV_PCH=OFF builds without them, e.g. to find a source that forgot an
# include which the PCH happened to provide.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(orv_pch_default ON)
else()
  set(orv_pch_default OFF)
endif()
option(ORV_PCH "Precompiled headers for the Qt-heavy targets" ${orv_pch_default})

if(ORV_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER
    env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The headers nearly every source includes: the standard library and Qt's
# core, then what the interface side adds (ORV_PCH_QUICK_HEADERS), for
# targets that link Qt Quick.
set(ORV_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <deque> <functional> <memory>
  <mutex> <string> <thread> <vector>
  <QByteArray> <QDateTime> <QDebug> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QImage> <QList>
  <QMetaType> <QObject> <QPainter> <QPointer> <QString> <QStringList> <QThread> <QTimer> <QUrl>
  <QVariant> <QHostAddress> <QUdpSocket>)
set(ORV_PCH_QUICK_HEADERS <QSettings> <QQmlEngine> <QQuickItem> <QQuickWindow>)

# gcc reads the PCH through ccache only when preprocessing keeps the include
# of it (-fpch-preprocess); clang would otherwise write a time stamp into the
# PCH that makes every cached PCH differ.
set(orv_pch_cache_flags
  $<$<CXX_COMPILER_ID:GNU>:-fpch-preprocess>
  "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")

function(orv_precompile target)
  cmake_parse_arguments(P "" "REUSE_FROM" "HEADERS" ${ARGN})
  if(NOT ORV_PCH)
    return()
  endif()
  target_compile_options(${target} PRIVATE ${orv_pch_cache_flags})
  if(P_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${P_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${ORV_PCH_HEADERS} ${P_HEADERS})
  endif()
endfunction()

function(orv_precompile_owner name)
  cmake_parse_arguments(P "" "" "LIBS;HEADERS" ${ARGN})
  if(NOT ORV_PCH OR TARGET ${name})
    return()
  endif()
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "int main() { return 0; }\n")
  add_executable(${name} EXCLUDE_FROM_ALL ${src})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  orv_precompile(${name} HEADERS ${P_HEADERS})
endfunction()
