#!/bin/sh
# Copies the demo's plots into docs/ for the README, at a lower resolution
# and with a reduced palette so that they stay small in the repository.
# Run `make demo` first.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
python=$("$top/scripts/find-python.sh" numpy matplotlib PIL)
mkdir -p "$top/docs"
for f in driftcurve/driftcurve pullslope/pullslope levelgrid/levelgrid eccpeaks/eccpeaks incpeaks/incpeaks \
         properfreq/properfreq trackcopy/trk0001; do
  "$python" - "$top/demo/$f.png" "$top/docs/$(basename "$f").png" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
scale = 640 / max(image.size)
if scale < 1:
    image = image.resize((round(image.width * scale), round(image.height * scale)), Image.LANCZOS)
image.quantize(colors=256, method=Image.Quantize.FASTOCTREE).save(sys.argv[2], optimize=True)
PY
done
ls -l "$top/docs"/*.png
