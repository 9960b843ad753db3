#!/usr/bin/env bash
# A batch converted on every CPU must be indistinguishable from one converted on a
# single CPU (which runs the files one after the other): the same bytes on standard
# output and standard error, in the same order with colours on a terminal, the same
# PNGs, the same exit status; also when the inputs are many more than the window of
# inputs held at once.
# Usage: parallel_equality.sh VEXLORA MAKE_FIXTURES
source "$(dirname "$0")/../robustness/common.sh"
vexlora=$1 make_fixtures=$2
if (($(nproc) < 2)); then
  echo "SKIP: one CPU only, nothing runs in parallel"
  exit 0
fi

src=$work/src
"$make_fixtures" mutants "$src" 60 99
"$make_fixtures" noisy "$src" noisy.iff
"$make_fixtures" small "$src" same.iff
"$make_fixtures" noisy "$src" same.ilbm        # same stem as same.iff: the later one wins
"$make_fixtures" small "$src" SAME.IFF
"$make_fixtures" noisy "$src" big.iff
printf 'not a picture' >"$src/notes.iff"

# run LABEL CPUS ARGS...: one run in a fresh copy of the folder
run() {
  local label=$1 cpus=$2
  shift 2
  # Always the same folder, since messages show absolute paths.
  local dir=$work/run
  rm -rf "$dir"
  cp -r "$src" "$dir"
  (cd "$dir" && set +e; taskset -c "$cpus" "$vexlora" "$@" </dev/null >"$work/$label.out" 2>"$work/$label.err"
   echo $? >"$work/$label.status")
  # A terminal shows both streams interleaved, coloured: compare that too.
  (cd "$dir" && mv decode_png decode_png.keep && TERM=xterm script -qec "taskset -c $cpus $vexlora $* </dev/null" /dev/null \
     >"$work/$label.tty" 2>&1 || true)
  rm -rf "$dir/decode_png" && mv "$dir/decode_png.keep" "$dir/decode_png"
  mv "$dir" "$work/$label"
}

all_cpus=0-$(($(nproc) - 1))
names=(m001.iff missing.iff same.iff noisy.iff same.ilbm m002.iff big.iff same.iff notes.iff -y m010.iff gone.ilbm)
# Far more inputs than the window of two CPUs holds (256 a CPU), each mutant named again 60
# inputs on, and same.iff and its twin far apart: in and out of the window, as on one CPU.
window_names=()
for ((i = 0; i < 1500; i++)); do window_names+=("m$(printf %03d $((i % 60))).iff"); done
window_names[3]=same.iff window_names[1400]=same.ilbm window_names[700]=missing.iff
for mode in scan named window; do
  many=$all_cpus
  case $mode in
    scan) args=() ;;
    named) args=("${names[@]}") ;;
    window) args=("${window_names[@]}") many=0,1 ;;
  esac
  run "$mode-one" 0 "${args[@]}"
  run "$mode-all" "$many" "${args[@]}"
  for part in out err status tty; do
    cmp -s "$work/$mode-one.$part" "$work/$mode-all.$part" || {
      fail "$mode: $part differs between one CPU and all CPUs"
      diff <(cat -v "$work/$mode-one.$part") <(cat -v "$work/$mode-all.$part") | head -10
    }
  done
  grep -q $'\e\\[' "$work/$mode-all.tty" || fail "$mode: no colour on the terminal run"
    diff -r "$work/$mode-one/decode_png" "$work/$mode-all/decode_png" >/dev/null ||
    fail "$mode: PNG files differ"
  [[ -s "$work/$mode-all/decode_png/same.png" ]] || fail "$mode: same.png missing"
done
cmp -s "$work/named-one/decode_png/same.png" "$work/named-all/decode_png/same.png" || fail "same stem: different winner"
finish
