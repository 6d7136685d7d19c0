#!/bin/sh
# Every message that names a file the user gave ("Saved ...", "Wrote ...")
# shows the name as the error messages do, control characters escaped, and
# the file is still written under its real name.
#
#   save_messages.sh VANTOK
set -u
vantok=$1
. "$(dirname "$0")/check_script.sh"
cd "$dir" || exit 1

# Whether the text holds a control byte or a C1 control in UTF-8.
has_control() {
  printf '%s' "$1" | LC_ALL=C grep -q "[[:cntrl:]]" && return 0
  printf '%s' "$1" | LC_ALL=C grep -q "$(printf '\302[\200-\237]')"
}

# check PATH SHOWN WRITTEN MESSAGE EXPERIENCE OPTION: runs EXPERIENCE OPTION
# PATH, wants MESSAGE with %s as SHOWN on standard output, nothing on
# standard error, and the file PATH followed by WRITTEN (a frame inside it).
check() {
  local path=$1 path_shown=$2 written=$3 message=$4 out status want label
  shift 4
  out=$("$vantok" "$@" "$path" </dev/null 2>err)
  status=$?
  want=$(printf "$message" "$path_shown")
  label="$* $path_shown"
  [ "$status" -eq 0 ] || fail "$label: status $status"
  [ ! -s err ] || fail "$label: stderr: $(cat err)"
  has_control "$out" && fail "$label: a control byte on stdout"
  [ "$out" = "$want" ] || fail "$label: stdout [$(printf "%s" "$out" | cat -v)], want [$want]"
  [ -f "$path$written" ] || fail "$label: no file $path_shown$written"
}

# ESC, an OSC that retitles the window, BEL, an SGR, a CSI as a C1 character
# and a line break; then quotes, which a bare name shows as they are.
hostile=$(printf 'f\033]0;PWNED\a\033[31m\302\233m\nx')
hostile_shown='f\u{1b}]0;PWNED\u{7}\u{1b}[31m\u{9b}m\nx'
quoted="it's \"q\""
for pair in hostile quoted; do
  if [ "$pair" = hostile ]; then base=$hostile shown=$hostile_shown; else base=$quoted shown=$quoted; fi
  check "$base.svg" "$shown.svg" "" "Saved %s: STRIDER / 7s" clockwork --snapshot
  check "$base.ppm" "$shown.ppm" "" "Saved terminal frame to %s at 8s" jellyfish --snapshot
  check "$base.jf" "$shown.jf" "/0119.ppm" "Saved 12 seconds at 10 FPS to %s" jellyfish --frames
  check "$base.v.svg" "$shown.v.svg" "" "Saved actual vantok terminal frame to %s" voxel --snapshot
  check "$base.d.svg" "$shown.d.svg" "" "Wrote %s" desk --snapshot
  check "$base.p.ppm" "$shown.p.ppm" "" "Saved preview to %s" draw --snapshot
  check "$base.pf" "$shown.pf" "/0089.ppm" "Saved 90 frames (6 seconds at 15 FPS) to %s" draw --frames
done

# A name that is not UTF-8 is refused before anything is written, and the
# refusal shows it escaped too.
bad=$(printf 'b\377\033[2J.svg')
if "$vantok" clockwork --snapshot "$bad" </dev/null >out 2>err; then fail "a name that is not UTF-8 was taken"; fi
[ ! -e "$bad" ] || fail "a name that is not UTF-8 was written"
grep -qF "$(printf 'b\357\277\275\\u{1b}[2J.svg')" err || fail "the refusal does not show the name escaped: $(cat -v err)"
has_control "$(tr -d '\n' <err)" && fail "a control byte on stderr"

[ "$failed" -eq 0 ] && echo "save messages: all escaped"
exit "$failed"
