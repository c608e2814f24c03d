#!/bin/sh
# Runs every benchmark that was built.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
for b in "$top"/build/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
