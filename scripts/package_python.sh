#!/usr/bin/env bash
# Builds the Debian package python3-vexlora with dpkg-deb, beside the ones of scripts/package.sh: the
# vexlora module and its Pillow plugin for Debian's python3, depending on libvexlora0. Prints the
# .deb's path.
# Usage: scripts/package_python.sh [OUTPUT_DIR]   (build-pkg/ by default)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --package --python >&2
umask 022
out=$(realpath -m "${1:-build-pkg}")

version=$(sed -n 's/^project(vexlora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
module_version=$(sed -n 's/^version = "\(.*\)"$/\1/p' python/pyproject.toml)
if [[ $version != "$module_version" ]]; then
  echo "package_python: python/pyproject.toml is version $module_version, CMakeLists.txt $version" >&2
  exit 1
fi
# Every file dated as the changelog's entry, so that the same sources give the same package.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/debian/changelog -STimestamp)
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The wheel that pip would install, built from a copy of the sources alone: no build/ folder of
# an earlier pip install goes into it, and none is left in the tree.
mkdir "$work/source"
cp -r python/pyproject.toml python/README.md python/vexlora "$work/source/"
find "$work/source" -name __pycache__ -prune -exec rm -rf {} +
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" wheel -q --no-build-isolation --no-deps --no-index -w "$work/wheel" "$work/source" >&2

root=$work/root
site=$root/usr/lib/python3/dist-packages
mkdir -p "$site"
/usr/bin/python3 -m zipfile -e "$work/wheel/vexlora-$version-py3-none-any.whl" "$site"
# pip's list of what it installed: dpkg keeps its own.
rm -f "$site/vexlora-$version.dist-info/RECORD"
doc=$root/usr/share/doc/python3-vexlora
mkdir -p "$doc"
gzip -9n -c packaging/debian/changelog >"$doc/changelog.gz"
cp packaging/debian/copyright "$doc/copyright"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$root/DEBIAN"
installed_size=$(du -sk --apparent-size "$root/usr" | cut -f1)
sed -e "s/@VERSION@/$version/g" -e "s/@INSTALLED_SIZE@/$installed_size/" packaging/python3-vexlora/control.in \
  >"$root/DEBIAN/control"
install -m 0755 packaging/python3-vexlora/postinst packaging/python3-vexlora/prerm "$root/DEBIAN/"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$out"
deb=$out/python3-vexlora_${version}_all.deb
dpkg-deb --root-owner-group --build "$root" "$deb" >&2
echo "$deb"
