#!/usr/bin/env bash
# Makes the Debian packages from the build tree, extracts each into a scratch
# root (dpkg -x) and uses what it holds: the station's and the simulator's
# --help, orv-convert on a small recording (its summary and its video), and
# the SDK example built against the extracted -dev package with find_package.
set -euo pipefail
build_dir=$1
source_dir=$2
if grep -q '^ORV_SANITIZE:STRING=.\+' "$build_dir/CMakeCache.txt"; then
  echo "packages are made from a normal build, not a sanitized one"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
major=${version%%.*}
root=$work/root
for pkg in orvstation orvstation-tools libvodovuzideve$major libvodovuzideve-dev; do
  deb=$work/out/${pkg}_${version}_amd64.deb
  [ -f "$deb" ] || { echo "missing package $deb"; ls "$work/out"; exit 1; }
  dpkg-deb --field "$deb" Package Version Depends
  dpkg -x "$deb" "$root"
done

# What each package must hold besides its programs.
for f in usr/bin/orvstation usr/bin/orv-convert usr/bin/sonar-sim \
         usr/share/applications/com.orvantis.orvstation.desktop \
         usr/share/metainfo/com.orvantis.orvstation.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/orvstation.svg \
         usr/share/icons/hicolor/48x48/apps/orvstation.png \
         usr/share/man/man1/orvstation.1.gz usr/share/man/man1/orv-convert.1.gz usr/share/man/man1/sonar-sim.1.gz \
         usr/include/VoDovuzidEVE/packageInfo.h; do
  [ -e "$root/$f" ] || { echo "not in the packages: $f"; exit 1; }
done
libdir=$(dirname "$(find "$root/usr/lib" -name "libVoDovuzidEVE.so.$major" | head -1)")
soname=$(readelf -d "$libdir/libVoDovuzidEVE.so.$major" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = "libVoDovuzidEVE.so.$major" ] || { echo "SONAME is '$soname'"; exit 1; }
[ -f "$libdir/libVoDovuzidEVE.so.$version" ] || { echo "no libVoDovuzidEVE.so.$version"; exit 1; }
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/com.orvantis.orvstation.metainfo.xml"
fi

export LD_LIBRARY_PATH=$libdir QT_QPA_PLATFORM=offscreen
"$root/usr/bin/orvstation" --help | grep -q -- '--play FILE.DB'
"$root/usr/bin/sonar-sim" --help | grep -q -- '--stream-to'
/usr/bin/python3 "$source_dir/tests/package/make_recording.py" "$work/small.DB" 3
info=$("$root/usr/bin/orv-convert" info "$work/small.DB")
echo "$info"
grep -q 'device *PkgTest' <<<"$info"
grep -q 'frames *3 complete of 3' <<<"$info"
grep -q 'beams x rows *64 x 100' <<<"$info"
# The video writer is a module of its own, installed beside the programs and
# found from the installed orv-convert, not from the build tree.
module=$(find "$root/usr/lib" -path '*/orvstation/orv-videowriter.so' | head -1)
[ -n "$module" ] || { echo "not in the packages: the video writer module"; exit 1; }
log=$("$root/usr/bin/orv-convert" --verbose --quiet mp4 "$work/small.DB" 2>&1) || { echo "$log"; exit 1; }
grep -qF "$module" <<<"$log" || { echo "the video writer module was not loaded from $module:"; echo "$log"; exit 1; }
[ -s "$work/small.mp4" ] || { echo "no video from the installed orv-convert"; exit 1; }

# The example program against the extracted headers, CMake package and library.
cmake -S "$source_dir/tools/sdk-example" -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$work/example" >/dev/null
grep -q "$root/usr/include" "$work/example/build.ninja"
out=$("$work/example/sdk-example")
echo "$out"
[ "$out" = "Example offset=10240 length=5120 frame=2048000 angle=128.0" ]
echo "packages usable"
