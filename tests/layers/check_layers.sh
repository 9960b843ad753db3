#!/usr/bin/env bash
# Data flows one way: each folder of src/ may include only itself and the folders listed for it.
# Usage: check_layers.sh SRC_FOLDER
set -euo pipefail
src=${1:?usage: check_layers.sh SRC_FOLDER}

# The library (image, notes, iff, ilbm, kinds, library) prints nothing and knows no
# front end: console/ is the converter's alone. Front ends reach the library only
# through library/picture_library.hpp.
declare -A allowed=(
    [image]="image"
    [notes]="notes"
    [iff]="iff notes"
    [ilbm]="ilbm iff image notes"
    [kinds]="kinds ilbm iff image notes"
    [library]="library kinds iff image notes"
    [png_output]="png_output image"
    [console]="console"
    [convert]="convert library notes png_output image console"
    [app]="app convert png_output image console"
    [pixbuf_loader]="pixbuf_loader library"
    [thumbnailer]="thumbnailer library png_output image"
)

status=0
for folder in "$src"/*/; do
    layer=$(basename "$folder")
    if [[ -z ${allowed[$layer]+set} ]]; then
        echo "src/$layer: a folder the layer table does not know"
        status=1
        continue
    fi
    while IFS=: read -r file line included; do
        target=${included#*\"}
        target=${target%%/*}
        if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
            echo "${file#"$src"/}:$line: src/$layer includes src/$target"
            status=1
        fi
    done < <(grep -Hn '^#include "[a-z_]*/' "$folder"* || true)
done
((status == 0)) && echo "layers: every include goes down"
exit "$status"
