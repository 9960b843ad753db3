#!/usr/bin/env bash
# Data flows one way: each folder of src/ may include only itself and the folders listed for it.
# Usage: check_layers.sh SRC_FOLDER
set -euo pipefail
src=${1:?usage: check_layers.sh SRC_FOLDER}

# The library (memory, image, notes, iff, ilbm, kinds, anim, library) prints nothing and
# knows no front end: console/ is the converter's alone. Front ends reach the library only
# through its face, vexlora/vexlora.h (include/vexlora/), and share only the allocation
# policy of big buffers (memory/) and the PNG output beside it.
declare -A allowed=(
    [memory]="memory"
    [image]="image memory"
    [notes]="notes"
    [iff]="iff notes"
    [ilbm]="ilbm iff image memory notes"
    [kinds]="kinds ilbm iff image memory notes"
    [anim]="anim ilbm iff image memory notes"
    [library]="library anim kinds ilbm iff image memory notes vexlora"
    [png_output]="png_output"
    [console]="console"
    [convert]="convert png_output memory console vexlora"
    [app]="app convert png_output memory console"
    [pixbuf_loader]="pixbuf_loader vexlora"
    [thumbnailer]="thumbnailer png_output memory vexlora"
    [windows_thumbnail]="windows_thumbnail thumbnailer memory vexlora"
    [frames]="frames app convert png_output memory console vexlora"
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
