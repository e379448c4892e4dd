#!/usr/bin/env bash
# orv-convert mp4 --codec h264 makes a video that ffprobe reads as H.264 with
# every frame, and that headless Chromium plays in a <video> element to its
# end. Runs inside a network namespace with only loopback (the caller's
# tests/support/loopback-only.sh): the page and its report travel over
# 127.0.0.1 only.
set -euo pipefail
convert=$1
source_dir=$2
for tool in ffprobe chromium; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
browser=
cleanup() {
  [ -n "$browser" ] && kill "$browser" 2>/dev/null && wait "$browser" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

/usr/bin/python3 "$source_dir/tests/package/make_recording.py" "$work/survey.DB" 30
"$convert" mp4 "$work/survey.DB" --codec h264
mv "$work/survey.mp4" "$work/video.mp4"
probe=$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=codec_name,pix_fmt,nb_read_frames,r_frame_rate -of default=nw=1 "$work/video.mp4")
echo "$probe"
grep -qx 'codec_name=h264' <<<"$probe"
grep -qx 'nb_read_frames=30' <<<"$probe"
grep -qx 'r_frame_rate=10/1' <<<"$probe"
grep -qx 'pix_fmt=yuv420p' <<<"$probe"

# Usage errors of the option.
for args in "mp4 $work/survey.DB --codec vp9" "evd $work/survey.DB --codec h264"; do
  status=0
  "$convert" $args 2>/dev/null || status=$?
  [ "$status" = 2 ] || { echo "orv-convert $args: status $status, not 2"; exit 1; }
done

cp "$source_dir/tests/video/play.html" "$work/"
/usr/bin/python3 "$source_dir/tests/video/report_server.py" "$work" "$work/port" 90 >"$work/report" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
chromium --headless=new --no-sandbox --disable-gpu --no-first-run --disable-extensions \
  --disable-background-networking --disable-component-update --disable-sync --disable-default-apps \
  --user-data-dir="$work/profile" --autoplay-policy=no-user-gesture-required \
  "http://127.0.0.1:$(cat "$work/port")/play.html" >"$work/chromium.log" 2>&1 &
browser=$!
wait "$server" || { tail -20 "$work/chromium.log"; exit 1; }
report=$(cat "$work/report")
echo "browser: $report"
/usr/bin/python3 - "$report" <<'PY'
import sys
from urllib.parse import parse_qs
r = {k: v[0] for k, v in parse_qs(sys.argv[1]).items()}
assert r['what'] == 'ended', r
assert r['error'] == '0', r
assert 'playing' in r['events'], r
assert abs(float(r['duration']) - 3.0) < 0.05, r
assert float(r['time']) >= float(r['duration']) - 0.05, r
assert (r['width'], r['height']) == ('1022', '768'), r
assert r['frames'] == '30', r
PY
echo "plays to its end"
