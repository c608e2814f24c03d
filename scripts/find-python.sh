#!/bin/sh
# Prints the first python3 that imports every module named, Debian's
# /usr/bin/python3 first (where python3-numpy and python3-matplotlib
# install), then python3 on PATH; fails when none does.
#   find-python.sh numpy matplotlib
code="pass"
for m in "$@"; do code="$code; import $m"; done
for p in /usr/bin/python3 "$(command -v python3 || true)"; do
  if [ -n "$p" ] && [ -x "$p" ] && "$p" -c "$code" >/dev/null 2>&1; then
    echo "$p"
    exit 0
  fi
done
exit 1
