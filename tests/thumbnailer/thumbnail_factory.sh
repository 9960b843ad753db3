#!/usr/bin/env bash
# The path a file manager takes: the desktop parts installed under a prefix inside /usr (the
# factory's bubblewrap sandbox sees /usr alone, read-only), the MIME database updated there, and
# GNOME's thumbnail factory asked for thumbnails of an ILBM and of an ACBM, a type of our XML.
# They must reach the cache with the pixels that the installed thumbnailer gives when run by hand.
# Runs as root, for /usr/local; the prefix is removed at the end.
# Usage: thumbnail_factory.sh CMAKE BUILD_DIR SOURCE_DIR MAKE_BUILDER_PICTURES
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
cmake=$1 build=$(realpath "$2") source_dir=$(realpath "$3") make_builder_pictures=$4

prefix=$(mktemp -d /usr/local/vexlora-thumbnail-test.XXXXXX) || { echo "FAIL: cannot make a prefix in /usr/local"; exit 1; }
trap 'rm -rf "$work" "$prefix"' EXIT
chmod 755 "$prefix"
"$cmake" --install "$build" --prefix "$prefix" --component library >"$work/install.log" 2>&1 &&
  "$cmake" --install "$build" --prefix "$prefix" --component desktop >>"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: install failed"; exit 1; }
XDG_DATA_DIRS=$prefix/share:/usr/share update-mime-database "$prefix/share/mime" || fail "update-mime-database failed"

pictures=$work/pictures
mkdir -p "$pictures" "$work/home"
"$make_builder_pictures" "$pictures" >/dev/null
cp "$source_dir/examples/sunset.iff" "$pictures/"
for entry in "sunset.iff|image/x-ilbm" "acbm.iff|image/x-acbm"; do
  file=$pictures/${entry%%|*} type=${entry#*|}
  reference=$work/reference.png
  "$prefix/bin/vexlora-thumbnailer" -s 128 "$file" "$reference" || fail "$file: the thumbnailer failed by hand"
  status=0
  # A sanitizer build's leak checker cannot run in the sandbox (it is denied ptrace); the run by
  # hand above keeps it.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 HOME=$work/home XDG_CACHE_HOME=$work/home/.cache XDG_DATA_HOME=$work/home/.local/share \
    XDG_DATA_DIRS=$prefix/share:/usr/share PATH=$prefix/bin:/usr/bin:/bin \
    /usr/bin/python3 "$(dirname "$0")/factory.py" "$file" "$reference" >"$work/factory.out" 2>&1 || status=$?
  cat "$work/factory.out"
  check_eq "${entry%%|*}: the factory's exit status" 0 "$status"
  read -r got_type saved _ <"$work/factory.out" || true
  check_eq "${entry%%|*}: the type the factory saw" "$type" "$got_type"
  [[ $saved == "$work/home/.cache/thumbnails/normal/"*.png && -s $saved ]] || fail "${entry%%|*}: no thumbnail in the cache"
done
finish
