# Sourced by the viewer tests, with the loader module's cache in $cache: a
# scratch folder $work (removed on exit) holding a home and a runtime folder of
# the viewer's own, so that no setting or bus of the machine's is touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export GDK_PIXBUF_MODULE_FILE=$cache PYTHONDONTWRITEBYTECODE=1
export work
