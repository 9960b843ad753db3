#!/usr/bin/env bash
# clang-tidy over the program's sources with the checks of .clang-tidy; any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -f build/compile_commands.json ]] || cmake --preset release >/dev/null
ls src/*/*.cpp | grep -v '^src/windows_thumbnail/' |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet --warnings-as-errors='*' 2>/dev/null

# Explorer's thumbnail handler builds for Windows alone: its sources go through build-windows'
# compile commands, for mingw-w64's target and headers (clang's own in place of GCC's intrinsics).
[[ -f build-windows/compile_commands.json ]] || cmake --preset windows >/dev/null
windows=(--extra-arg-before=--target=x86_64-w64-mingw32)
while read -r folder; do
  windows+=("--extra-arg=-isystem$folder")
done < <(x86_64-w64-mingw32-g++-posix -xc++ -E -v /dev/null 2>&1 |
  sed -n '/#include <...> search starts here/,/End of search/s/^ //p' | grep -v '/include$\|/include-fixed$')
windows+=(--extra-arg=-isystem/usr/x86_64-w64-mingw32/include)
ls src/windows_thumbnail/*.cpp |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build-windows --quiet --warnings-as-errors='*' "${windows[@]}" 2>/dev/null
# C11's bounds-checked functions (memset_s...) are no part of mingw-w64's C library.
ls src/windows_thumbnail/*.c |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build-windows --quiet --warnings-as-errors='*' "${windows[@]}" \
    --checks=-clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling 2>/dev/null
echo "clang-tidy: no findings"
