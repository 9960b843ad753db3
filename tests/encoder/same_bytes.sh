#!/usr/bin/env bash
# The program's PNG must be byte for byte what libstb's stbi_write_png writes for the same pixels.
# Usage: same_bytes.sh VEXLORA LIBSTB_REFERENCE
set -euo pipefail
vexlora=$1 reference=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$reference" pic.iff reference.png
"$vexlora" pic.iff </dev/null >/dev/null
cmp reference.png decode_png/pic.png
echo "identical: $(stat -c %s reference.png) bytes"
