#!/usr/bin/env bash
# The sound server starts after the game: the game opens its output and plays
# a cue while there is no server (unheard), then the server comes, and the
# first cue asked after that is heard as promptly as the cues after it. The
# cues are asked at equal spacing, the first unlike the rest; how promptly
# each came is read from the recording (see pulse_pipe.sh): the first leads
# the second as one of the rest leads the next, not by much less. The spacing
# of the rest counts from when the game took the cue before (the probe's
# +GAP): a busy machine that is late to take a cue never finds two waiting,
# which would rightly be heard as one, the newest.
# Usage: sound_reconnect.sh PATH/TO/sound_probe PATH/TO/cue_match SOUND_DIR
set -euo pipefail
probe="$(realpath "$1")"
match="$(realpath "$2")"
sounds="$(realpath "$3")"
source "$(dirname "$0")/pulse_pipe.sh"

move="$sounds/move.wav"
push="$sounds/pushbox.wav"
gap_ms=250
next=4
args=("$move" wait "$push")
args+=("$gap_ms" "$move")
for _ in $(seq 2 "$next"); do args+=("+$gap_ms" "$move"); done

# The probe waits between the unheard cue and the rest for a line on its
# standard input, which comes once the server answers and the recording has
# opened quiet.
mkfifo "$work/go"
"$probe" "${args[@]}" <"$work/go" >"$work/said" &
probe_pid=$!
pids+=("$probe_pid")
exec 4>"$work/go"
for _ in $(seq 600); do
  grep -q waiting "$work/said" && break
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.05
done
if ! grep -q waiting "$work/said"; then
  echo "FAIL: the probe did not come to its wait"
  cat "$work/said"
  exit 1
fi
start_server
grow $((bytes_per_second / 4))
echo go >&4
wait "$probe_pid"
grow "$bytes_per_second"
save 0 "$work/heard.wav"
if grep -q beep "$work/said"; then
  echo "FAIL: the sound output fell back on the beep"
  exit 1
fi
"$match" prompt "$work/heard.wav" "$push" "$move" "$next"
echo "PASS"
