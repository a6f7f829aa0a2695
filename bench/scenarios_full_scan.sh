#!/usr/bin/env bash
# Wall time of the console full system scan ("8" in pexlo-scenarios) on a recorded notebook. The scan
# waits 0.3 s after each of its 17 progress lines (5.1 s); replayed sampling answers at once, so the
# time above that is our own work. Usage: bench/scenarios_full_scan.sh [pexlo-scenarios] [runs]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$root/build/dev/src/console/pexlo-scenarios}")"
runs="${2:-3}"
profile="$root/tests/fixtures/machines/win11-notebook-wifi.json"
[[ -x "$program" ]] || { echo "no program at $program; build the pexlo-scenarios target first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

mandated=5.1
for ((run = 1; run <= runs; run++)); do
  # From the second run on, the scan's last step renders the previous run's report.
  touch before.mark
  start=$(date +%s.%N)
  # No public host and none of this user's settings: the machine is the recorded one.
  printf '8\n0\n' | env PEXLO_MACHINE_PROFILE="$profile" PEXLO_CONNECTIVITY_HOST=127.0.0.1 \
    LOCALAPPDATA="$work/appdata" PEXLO_SPEED_TEST_URL= "$program" >scan.out 2>scan.err
  end=$(date +%s.%N)
  if [[ ! -s full_report.txt || ! full_report.txt -nt before.mark ]]; then
    echo "run $run: full_report.txt was not written; see the output:" >&2
    cat scan.out scan.err >&2
    exit 1
  fi
  awk -v s="$start" -v e="$end" -v m="$mandated" -v r="$run" -v n="$(wc -l <full_report.txt)" \
    'BEGIN { t = e - s; printf "run %d: %.2f s wall (mandated waits %.1f s, other %.2f s), full_report.txt %d lines\n", r, t, m, t - m, n }'
done
