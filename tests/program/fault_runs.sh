#!/usr/bin/env bash
# Runs the game headless on demo folders with something wrong in them and
# checks that each run says so, ends as it should and keeps the files it
# found:
#   - a damaged system file: kept aside byte for byte, the player told, an
#     earlier slot save untouched, a fresh system file written;
#   - "path=" in ApplicationConfig.ini: the data folder is the current one;
#   - a data folder that does not exist: exit code 1 and a line naming it;
#   - a pipe in place of ApplicationConfig.ini: no hang, the default folder;
#   - no file list (Fnames/): exit code 1, a line naming it, earlier saves
#     untouched;
#   - no logo archive: the title all the same, a line naming it, earlier
#     saves untouched.
#   tests/program/fault_runs.sh GAME DATABUILD FOLDER
set -uo pipefail
GAME=$(realpath "$1")
DATABUILD=$(realpath "$2")
FOLDER=$3
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Up to the title (decide dismisses any notice on the way), then quit.
ROAD='orvalquent-road 1
until title/* 6000
  tap k
  idle 20
end
quit 0
'

# The demo set is written once (the data builder takes most of a run's time
# in the sanitizer build); every run gets a fresh copy of it.
SET="$FOLDER/set"
rm -rf "$SET"

# A fresh demo folder with the road above: $1 its name.
fresh() {
  local dir="$FOLDER/$1"
  rm -rf "$dir"
  if [ ! -d "$SET" ]; then
    "$DATABUILD" demo "$SET.new" >/dev/null || { rm -rf "$SET.new"; return 1; }
    mv "$SET.new" "$SET"
  fi
  cp -r "$SET" "$dir" || return 1
  printf '%s' "$ROAD" >"$dir/road.txt"
  echo "$dir"
}

# Runs the game in $1 headless with a bound; the exit code, stderr in $1/err.txt.
run() {
  (cd "$1" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 600 "$GAME" 2>err.txt >/dev/null)
}

# A damaged system file and an earlier slot save.
if dir=$(fresh damaged); then
  head -c 40000 /dev/urandom >"$dir/damaged.bin"
  cp "$dir/damaged.bin" "$dir/zavd_sys.dat"
  head -c 50000 /dev/urandom >"$dir/zavd_00.dat"
  cp "$dir/zavd_00.dat" "$dir/slot.bin"
  run "$dir"
  rc=$?
  [ "$rc" -eq 0 ] || fail "damaged system file: exit code $rc"
  cmp -s "$dir/damaged.bin" "$dir/zavd_sys.dat.bad" || fail "damaged system file: not kept as zavd_sys.dat.bad"
  cmp -s "$dir/slot.bin" "$dir/zavd_00.dat" || fail "damaged system file: the slot save changed"
  [ -s "$dir/zavd_sys.dat" ] || fail "damaged system file: no new system file"
  grep -q "zavd_sys.dat .*kept as .*zavd_sys.dat.bad" "$dir/err.txt" || fail "damaged system file: no line on the error stream"
else
  fail "damaged system file: no demo folder"
fi

# An empty data path means the current folder, never the root.
if dir=$(fresh empty_path); then
  printf '[database]\npath=\n' >"$dir/ApplicationConfig.ini"
  run "$dir"
  rc=$?
  [ "$rc" -eq 0 ] || fail "empty path: exit code $rc"
  [ -s "$dir/zavd_sys.dat" ] || fail "empty path: no system file in the current folder"
else
  fail "empty path: no demo folder"
fi

# A data folder that does not exist.
if dir=$(fresh missing_folder); then
  printf '[database]\npath=./no_such_data\n' >"$dir/ApplicationConfig.ini"
  run "$dir"
  rc=$?
  [ "$rc" -eq 1 ] || fail "missing data folder: exit code $rc, not 1"
  grep -q 'no_such_data.*does not exist' "$dir/err.txt" || fail "missing data folder: no line naming it"
  [ ! -e "$dir/zavd_sys.dat" ] || fail "missing data folder: a system file was written"
else
  fail "missing data folder: no demo folder"
fi

# A pipe in place of the settings file.
if dir=$(fresh pipe_settings); then
  rm -f "$dir/ApplicationConfig.ini"
  mkfifo "$dir/ApplicationConfig.ini"
  run "$dir"
  rc=$?
  [ "$rc" -eq 0 ] || fail "pipe for the settings: exit code $rc (124: it hung)"
  [ -s "$dir/zavd_sys.dat" ] || fail "pipe for the settings: no system file"
else
  fail "pipe for the settings: no demo folder"
fi

# Earlier saves in $1, copied aside; saves_kept $1 checks them byte for byte.
earlier_saves() {
  head -c 30000 /dev/urandom >"$1/zavd_sys.dat"
  head -c 50000 /dev/urandom >"$1/zavd_00.dat"
  cp "$1/zavd_sys.dat" "$1/sys.bin"
  cp "$1/zavd_00.dat" "$1/slot.bin"
}
saves_kept() {
  cmp -s "$1/sys.bin" "$1/zavd_sys.dat" && cmp -s "$1/slot.bin" "$1/zavd_00.dat"
}

# No file list: nothing of the game can be found.
if dir=$(fresh missing_fnames); then
  earlier_saves "$dir"
  rm -rf "$dir/Fnames"
  run "$dir"
  rc=$?
  [ "$rc" -eq 1 ] || fail "missing file list: exit code $rc, not 1"
  [ "$(grep -c '^data: ' "$dir/err.txt")" -eq 1 ] || fail "missing file list: not one data line"
  grep -q '^data: \./Fnames/ is missing' "$dir/err.txt" || fail "missing file list: no line naming it"
  saves_kept "$dir" || fail "missing file list: an earlier save changed"
else
  fail "missing file list: no demo folder"
fi

# No logo archive: the logo scene is passed over, the title comes. A first
# run writes a sound system file for the second to keep.
if dir=$(fresh missing_logo) && run "$dir" && [ -s "$dir/zavd_sys.dat" ]; then
  cp "$dir/zavd_sys.dat" "$dir/sys.bin"
  head -c 50000 /dev/urandom >"$dir/zavd_00.dat"
  cp "$dir/zavd_00.dat" "$dir/slot.bin"
  rm -f "$dir/logo/logo.cat"
  run "$dir"
  rc=$?
  [ "$rc" -eq 0 ] || fail "missing logo archive: exit code $rc (the road did not reach the title)"
  grep -q '^data: \./logo/logo\.cat is missing' "$dir/err.txt" || fail "missing logo archive: no line naming it"
  saves_kept "$dir" || fail "missing logo archive: an earlier save changed"
else
  fail "missing logo archive: no demo folder"
fi

for f in "$FOLDER"/*/err.txt; do
  echo "--- $f"
  grep -v '^state:' "$f" | head -n 20
done
[ "$failures" -eq 0 ] && echo "fault runs: all passed"
exit $((failures > 0))
