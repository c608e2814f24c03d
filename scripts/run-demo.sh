#!/bin/sh
# Runs every program of the suite on the bundled examples, each in a scratch
# directory of its own under demo/, then draws every plot of tools/ there
# (when a python3 with numpy and matplotlib is at hand), and shows where the
# output went.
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
  if (cd "$dir" && printf '%s' "$answer" | "$bin/$tool" >console.txt 2>errors.txt); then
    status=ok
  else
    status="FAILED (see $dir/errors.txt)"
  fi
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
run properfreq "" orbitas.sal
run trackcopy "1
" orbitas.sal
# Vesta under the four giants held on their orbits, then moving on their own
# secular modes (first-order theory, then the modes properfreq measured on an
# N-body history of the giants): three runs appended to one file.
if [ -x "$bin/driftcurve" ]; then
  dir="$demo/driftcurve-vesta"
  mkdir -p "$dir"
  cp "$top/examples/driftcurve_vesta.ent" "$dir/driftcurve.ent"
  cp "$top/examples/giant_planets_modes.det" "$dir/"
  if (cd "$dir" && "$bin/driftcurve" --integrator dop853 --tol 1e-8 &&
      "$bin/driftcurve" --integrator dop853 --tol 1e-8 --planet-modes laplace-lagrange &&
      "$bin/driftcurve" --integrator dop853 --tol 1e-8 --planet-modes giant_planets_modes.det) 2>"$dir/errors.txt"; then
    rm -f "$dir/errors.txt"
    echo "driftcurve (Vesta, fixed and moving planets): ok; files in demo/driftcurve-vesta"
  else
    echo "driftcurve (Vesta): FAILED (see $dir/errors.txt)"
  fi
fi
echo "console output of each program is in demo/<program>/console.txt"

python=$("$top/scripts/find-python.sh" numpy matplotlib) || {
  echo "plots skipped: no python3 here imports numpy and matplotlib (Debian: python3-numpy python3-matplotlib)"
  exit 0
}
# The plots are drawn side by side (each is mostly python's start-up), and
# their messages shown in order once all are done.
plots=0
plot() {  # directory, command, arguments...
  dir=$1; shift
  [ -d "$demo/$dir" ] || return 0
  plots=$((plots + 1))
  (cd "$demo/$dir" && MPLBACKEND=Agg "$python" "$top/tools/$@" || echo "$1: FAILED") \
    >"$demo/.plot-$plots.log" 2>&1 &
}
plot driftcurve driftcurve_plot.py driftcurve.sal driftcurve.png
plot pullslope pullslope_plot.py pullslope.sal pullslope.png
plot driftcurve-vesta driftcurve_plot.py driftcurve.sal driftcurve.png
plot levelgrid levelgrid_plot.py levelgrid.sal levelgrid.png --track ../driftcurve/driftcurve.sal
plot eccpeaks peaks_plot.py eccpeaks.sal eccpeaks.png
plot incpeaks peaks_plot.py incpeaks.sal incpeaks.png
plot properfreq properfreq_plot.py properfreq.sal properfreq.png
plot trackcopy track_plot.py trk0001.dat trk0001.png
wait
k=1
while [ "$k" -le "$plots" ]; do
  cat "$demo/.plot-$k.log"
  rm -f "$demo/.plot-$k.log"
  k=$((k + 1))
done
echo "plots are beside the files they show (demo/<program>/*.png)"
