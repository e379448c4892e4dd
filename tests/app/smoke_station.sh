#!/usr/bin/env bash
# Smoke test of the real executable under Xvfb, run by scripts/netns-run in
# the station's namespace: it starts, shows the placeholder fan, shows a
# simulated head's stream, and closes cleanly on SIGTERM.
#   smoke_station.sh STATION SIM ARTIFACT_DIR
set -euo pipefail
station=$1 sim=$2 artifacts=$3
mkdir -p "$artifacts"
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts
# clients: a number chosen here could be taken by another Xvfb meanwhile.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
read -r n <"$work/display"
export DISPLAY=":$n"
# A real X window whatever the caller's environment says (CI hosts often
# export QT_QPA_PLATFORM=offscreen, which would show nothing on the screen).
export QT_QPA_PLATFORM=xcb

# Mean grey level of the fan's middle, 0..1.
fan_mean() { convert "$1" -crop 400x200+312+300 -colorspace Gray -format '%[fx:mean]' info:; }

cd "$work"
export HOME="$work" XDG_CONFIG_HOME="$work/.config"   # fresh settings store: default language
"$station" >"$work/station.log" 2>&1 &
station_pid=$!
# A fresh home has no compiled-QML cache: the first start writes it, which
# takes long on a busy disk. Wait for the window rather than a fixed time.
for _ in $(seq 300); do
  kill -0 "$station_pid" || { cat "$work/station.log"; echo "station did not start"; exit 1; }
  xwininfo -root -tree 2>/dev/null | grep -q '"Orvantis"' && break
  sleep 0.1
done
xwininfo -root -tree | grep -q '"Orvantis"' || { cat "$work/station.log"; echo "no station window"; exit 1; }
sleep 1 # the placeholder fan is drawn once the window is up
import -window root "$artifacts/smoke_placeholder.png"
before=$(fan_mean "$artifacts/smoke_placeholder.png")

"$sim" --bind 127.0.0.1 --discovery-port 0 --command-port 0 --stream-to 127.0.0.1:5008 --seconds 30 >/dev/null &
pids+=($!)
shown=0
for _ in $(seq 30); do
  sleep 0.5
  import -window root "$artifacts/smoke_stream.png"
  after=$(fan_mean "$artifacts/smoke_stream.png")
  if awk -v a="$before" -v b="$after" 'BEGIN { exit !(b > a + 0.05) }'; then shown=1; break; fi
done
echo "fan brightness: placeholder $before, stream $after"
[ "$shown" -eq 1 ] || { echo "the stream did not show"; exit 1; }

kill -TERM "$station_pid"
for _ in $(seq 50); do kill -0 "$station_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$station_pid" 2>/dev/null; then echo "station did not close"; exit 1; fi
wait "$station_pid"
echo "station closed with status $?"
