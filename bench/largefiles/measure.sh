#!/usr/bin/env bash
# Times an editor opening a file under a real X server: launch to its first
# window mapped, launch to the moment it goes idle, and its peak memory.
#
# Usage: measure.sh COMMAND [ARG...] FILE
#   e.g. measure.sh build/release/ruvo text-100mb.txt
#        measure.sh kate -n text-100mb.txt
# Environment: RUNS (3) runs after one unmeasured warm-up run; IDLE_MS (300):
# the process counts as idle once its CPU time (children included) has not
# moved for this long, sampled every POLL_MS (20); the idle time reported is
# the last sample that saw it move. WINDOW_NAME: a title pattern to wait for
# when the editor's window does not carry its process id.
#
# Runs itself under xvfb-run -a (no window manager) with a private HOME that
# all runs share, so the warm-up run leaves the caches a second start finds.
set -euo pipefail
export LC_ALL=C

if (($# < 2)); then
  sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi

if [[ -z ${MEASURE_UNDER_X:-} ]]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
  done
  MEASURE_UNDER_X=1 exec xvfb-run -a -s "-noreset -screen 0 1920x1080x24" bash "$0" "$@"
fi

command=("${@:1:$#-1}")
file=${!#}
[[ -r $file ]] || { echo "cannot read $file" >&2; exit 1; }
file=$(realpath "$file")
runs=${RUNS:-3}
idle_us=$((${IDLE_MS:-300} * 1000))
poll=$(printf '0.%03d' "${POLL_MS:-20}")

work=$(mktemp -d "${TMPDIR:-/tmp}/measure.XXXXXX")
pid=""
stop() {
  [[ -n $pid ]] || return 0
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}
trap 'stop; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP

export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
export XDG_CACHE_HOME=$HOME/.cache XDG_STATE_HOME=$HOME/.local/state
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

# A sleep without starting a process: a read that times out on a pipe that
# never delivers anything.
exec {never}<> <(:)
nap() { read -r -t "$1" -u "$never" _ || true; }
# clock: sets now to the wall clock in microseconds, without a subshell.
clock() { local t=$EPOCHREALTIME; now=$((10#${t/./})); }

# tree PID: fills tree_pids with the process and all its descendants.
tree() {
  local i=0 children
  local -a more
  tree_pids=("$1")
  while ((i < ${#tree_pids[@]})); do
    for children in /proc/"${tree_pids[i]}"/task/*/children; do
      [[ -r $children ]] || continue
      read -r -a more <"$children" || true
      tree_pids+=("${more[@]}")
    done
    i=$((i + 1))
  done
}

# cpu_ticks PID: sets ticks to the CPU clock ticks the tree used, waited-for
# children included. Builtins only: this runs every few milliseconds.
cpu_ticks() {
  local p stat
  local -a fields
  ticks=0
  tree "$1"
  for p in "${tree_pids[@]}"; do
    read -r stat <"/proc/$p/stat" 2>/dev/null || continue
    read -r -a fields <<<"${stat##*) }"
    ticks=$((ticks + fields[11] + fields[12] + fields[13] + fields[14]))
  done
}

# peak_kib PID: sets peak to the tree's peak resident memory in KiB.
peak_kib() {
  local p key value _unit
  peak=0
  tree "$1"
  for p in "${tree_pids[@]}"; do
    while read -r key value _unit; do
      [[ $key == VmHWM: ]] && peak=$((peak + value))
    done <"/proc/$p/status" 2>/dev/null || true
  done
}

window_of() {
  local found
  found=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null) || true
  [[ -z $found && -n ${WINDOW_NAME:-} ]] \
    && { found=$(xdotool search --onlyvisible --name "$WINDOW_NAME" 2>/dev/null) || true; }
  [[ -n $found ]]
}

# measure_once: one launch; sets window_ms, idle_ms and peak (KiB).
measure_once() {
  local start window_at last_change last_ticks deadline
  clock
  start=$now
  setsid "${command[@]}" "$file" >>"$work/output.log" 2>&1 &
  pid=$!
  deadline=$((start + 600 * 1000000))
  until window_of "$pid"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the editor exited; its output:" >&2
      cat "$work/output.log" >&2
      exit 1
    fi
    clock
    ((now < deadline)) || { echo "no window within 600 s" >&2; exit 1; }
    nap "$poll"
  done
  clock
  window_at=$now
  cpu_ticks "$pid"
  last_ticks=$ticks
  last_change=$window_at
  while true; do
    nap "$poll"
    clock
    cpu_ticks "$pid"
    if ((ticks != last_ticks)); then
      last_ticks=$ticks
      last_change=$now
    elif ((now - last_change >= idle_us)); then
      break
    fi
    ((now < deadline)) || { echo "not idle within 600 s" >&2; exit 1; }
  done
  window_ms=$(((window_at - start) / 1000))
  idle_ms=$(((last_change - start) / 1000))
  peak_kib "$pid"
  stop
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

echo "${command[*]} $(basename "$file") ($(stat -c %s "$file") bytes), idle after ${IDLE_MS:-300} ms"
measure_once
windows=() idles=() peaks=()
for ((run = 1; run <= runs; run++)); do
  measure_once
  printf 'run %d: window %6d ms, idle %6d ms, peak %7s MiB\n' "$run" "$window_ms" "$idle_ms" "$(mib "$peak")"
  windows+=("$window_ms") idles+=("$idle_ms") peaks+=("$peak")
done
printf 'median: window %5d ms, idle %6d ms, peak %7s MiB\n' \
  "$(printf '%s\n' "${windows[@]}" | median)" "$(printf '%s\n' "${idles[@]}" | median)" \
  "$(mib "$(printf '%s\n' "${peaks[@]}" | median)")"
