#!/usr/bin/env bash
# Runs a test in a fresh network namespace with only loopback up, so that
# whatever it sends (discovery broadcasts included) cannot leave the machine.
# Exits 77 (skipped) where namespaces cannot be made.
set -u
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "skipped: needs root and unshare for a private network namespace" >&2
  exit 77
fi
exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
