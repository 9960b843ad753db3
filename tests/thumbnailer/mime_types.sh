#!/usr/bin/env bash
# The MIME types of desktop/vexlora.xml in a scratch XDG data folder beside Debian's database: every
# kind is told by its contents, whatever its name, and Debian's own types keep their files.
# Usage: mime_types.sh SOURCE_DIR MAKE_BUILDER_PICTURES
# shellcheck source=../robustness/common.sh
source "$(dirname "$0")/../robustness/common.sh"
source_dir=$(realpath "$1") make_builder_pictures=$2

data=$work/share
mkdir -p "$data/mime/packages"
cp "$source_dir/desktop/vexlora.xml" "$data/mime/packages/"
XDG_DATA_DIRS=$data:/usr/share update-mime-database "$data/mime" || fail "update-mime-database refused the XML"

pictures=$work/pictures
mkdir -p "$pictures"
"$make_builder_pictures" "$pictures" >/dev/null
# The kinds the builder does not write: their first chunk is all that the magic looks at.
header() { printf '%s\0\0\0\x0c%s%s\0\0\0\0' "$1" "$2" "$3"; }
header FORM TVPP DGBL >"$pictures/tvpp.iff"
header FORM RGFX RGHD >"$pictures/rgfx.iff"
header FORM IMAG IHDR >"$pictures/imag.iff"
header FOR4 CIMG TBHD >"$pictures/maya.iff"
header FORM AIFF COMM >"$pictures/sound.aiff"
# Names that say nothing or are shared: the contents decide. (A name that one type alone claims,
# such as *.ilbm, decides by itself in GIO, whatever the contents.)
cp "$pictures/rgbn.iff" "$pictures/rgbn_no_extension"
cp "$pictures/anim.iff" "$pictures/anim.anim"
cp "$pictures/deep_rgb.iff" "$pictures/deep.deep"

# file | type
expected=(
  "halfbright.iff|image/x-ilbm"
  "pbm.iff|image/x-ilbm"
  "acbm.iff|image/x-acbm"
  "rgb8.iff|image/x-rgb8"
  "rgbn.iff|image/x-rgbn"
  "rgbn_no_extension|image/x-rgbn"
  "deep_rgb.iff|image/x-deep"
  "deep.deep|image/x-deep"
  "tvpp.iff|image/x-tvpp"
  "anim.iff|video/x-anim"
  "anim.anim|video/x-anim"
  "rgfx.iff|image/x-rgfx"
  "imag.iff|image/x-cdi-image"
  "maya.iff|image/x-maya-iff"
  "sound.aiff|audio/x-aiff"
)
files=()
for entry in "${expected[@]}"; do files+=("$pictures/${entry%%|*}"); done
XDG_DATA_DIRS=$data:/usr/share /usr/bin/python3 "$(dirname "$0")/content_types.py" "${files[@]}" >"$work/types" ||
  fail "content_types.py failed"
cat "$work/types"
for entry in "${expected[@]}"; do
  file=${entry%%|*} type=${entry#*|}
  check_eq "$file: the file manager's type and the contents' type" "$file $type $type" \
    "$(awk -v f="$file" '$1 == f' "$work/types")"
done

# Each type the thumbnailer entry names is in Debian's database or in ours, and ours are all in it.
ours=$(grep -o '<mime-type type="[^"]*"' "$source_dir/desktop/vexlora.xml" | cut -d'"' -f2 | sort)
listed=$(sed -n 's/^MimeType=//p' "$source_dir/desktop/vexlora.thumbnailer" | tr ';' '\n' | sed '/^$/d' | sort)
check_eq "the entry's MimeType= is image/x-ilbm and every type of the XML" \
  "$(printf '%s\nimage/x-ilbm\n' "$ours" | sort)" "$listed"
finish
