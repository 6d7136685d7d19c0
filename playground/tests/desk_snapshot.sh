#!/bin/sh
# Writes the desk's snapshot twice with the given options and checks it:
#
#   desk_snapshot.sh ROW-TEXT [desk options...]
#
# "Wrote FILE" on one line, a one-line SVG of 5,280 cell backgrounds between
# the header and the footer that parses as XML, the same bytes both times,
# and ROW-TEXT on one of the frame's rows. $VANTOK names the executable.
set -u
want=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
for n in 1 2; do
  out=$("$VANTOK" desk --snapshot "$dir/frame$n.svg" "$@") || fail "status $?"
  [ "$out" = "Wrote $dir/frame$n.svg" ] || fail "stdout: $out"
done
cmp -s "$dir/frame1.svg" "$dir/frame2.svg" || fail "two snapshots differ"
python3 - "$dir/frame1.svg" "$want" <<'PY' || exit 1
import sys
import xml.etree.ElementTree as ET
path, want = sys.argv[1], sys.argv[2]
data = open(path, encoding="utf-8").read()
def fail(message):
    print("FAIL:", message)
    sys.exit(1)
if "\n" in data:
    fail("more than one line")
header = ('<svg xmlns="http://www.w3.org/2000/svg" width="1232" height="912" viewBox="0 0 1232 912">'
          '<rect width="100%" height="100%" fill="#0f161d"/>'
          '<g font-family="DejaVu Sans Mono,monospace" font-size="16">')
if not data.startswith(header):
    fail("header")
if not data.endswith("</g></svg>"):
    fail("footer")
if data.count("<rect x=") != 5280:
    fail("%d cell backgrounds" % data.count("<rect x="))
root = ET.fromstring(data)
rows = {}
for text in root.iter("{http://www.w3.org/2000/svg}text"):
    rows.setdefault(int(text.get("y")), []).append((int(text.get("x")), text.text or ""))
lines = ["".join(t for _, t in sorted(cells)) for _, cells in sorted(rows.items())]
if not any(want in line for line in lines):
    fail("no row shows: " + want)
PY
