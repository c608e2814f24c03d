#!/bin/sh
# Runs every program of the suite on the bundled examples, each in a scratch
# directory of its own under demo/, and shows where the output went.
set -eu
bin=$(cd "${1:-build/bin}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
demo="$top/demo"
rm -rf "$demo"
mkdir -p "$demo"

run() {  # tool, console input, input files...
  tool=$1; answer=$2; shift 2
  if [ ! -x "$bin/$tool" ]; then echo "$tool: not built, skipped"; return; fi
  dir="$demo/$tool"
  mkdir -p "$dir"
  for f in "$@"; do cp "$top/examples/$f" "$dir/"; done
  start=$(date +%s)
  if (cd "$dir" && printf '%s' "$answer" | "$bin/$tool" >console.txt 2>errors.txt); then status=ok; else status="FAILED (see $dir/errors.txt)"; fi
  [ -s "$dir/errors.txt" ] || rm -f "$dir/errors.txt"
  [ -s "$dir/console.txt" ] || rm -f "$dir/console.txt"
  echo "$tool: $status in $(( $(date +%s) - start )) s; files in demo/$tool:"
  (cd "$dir" && for f in *; do printf '    %-16s %8s lines\n' "$f" "$(wc -l <"$f")"; done)
}

run driftcurve "" driftcurve.ent
run pullslope "" pullslope.ent
run levelgrid "" levelgrid.ent
run eccpeaks "" orbitas.sal
run incpeaks "" orbitas.sal
run trackcopy "1
" orbitas.sal
echo "console output of each program is in demo/<program>/console.txt"
