#!/usr/bin/env bash
# Builds and runs every benchmark in bench/ (not part of the tests). Stops at the first benchmark
# that fails or crashes, naming it and its exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue  # programs only: AUTOMOC leaves folders here too
  echo "== $(basename "$b")"
  status=0
  QT_QPA_PLATFORM=offscreen "$b" || status=$?
  if [ "$status" -ne 0 ]; then
    if [ "$status" -gt 128 ]; then
      echo "$(basename "$b") crashed (signal $((status - 128)))" >&2
    else
      echo "$(basename "$b") failed (exit status $status)" >&2
    fi
    exit "$status"
  fi
done
