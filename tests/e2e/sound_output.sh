#!/usr/bin/env bash
# Real sound output, headless: a private PulseAudio server with a null sink,
# the game's own sound output playing cues into it, and a recording of the
# sink's monitor measured with sox.
#   1. a step's cue comes out whole;
#   2. a push's cue is cut off by the solved level's cue started right after it,
#      and a long cue by a short one: one sound at a time, the newest wins.
# Usage: sound_output.sh PATH/TO/sound_probe SOUND_DIR
set -euo pipefail
probe="$(realpath "$1")"
sounds="$(realpath "$2")"
for tool in pulseaudio pacat parecord sox; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
work="$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$work/pulse/native"
unset DISPLAY
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pulseaudio --kill 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/server.pa" <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=cues rate=44100 channels=2
set-default-sink cues
PA
if ! pulseaudio -n -F "$work/server.pa" --exit-idle-time=-1 --log-target=file:"$work/pulse.log" -D \
  2>>"$work/pulse.log"; then
  echo "SKIP: PulseAudio could not start here"
  cat "$work/pulse.log"
  exit 77
fi
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
if ! pactl info >/dev/null 2>&1; then
  echo "SKIP: PulseAudio did not answer"
  exit 77
fi

# Without a stream the monitor goes quiet and drops the start of the first sound.
pacat --playback --device=cues --raw --format=s16le --rate=44100 --channels=2 /dev/zero &
pids+=($!)
sleep 0.3

# Length of the sound in a file, from its first to its last audible sample.
audible_length() {
  sox "$1" -n silence 1 0.002 0.5% reverse silence 1 0.002 0.5% reverse stat 2>&1 |
    awk '/^Length/ {print $3}'
}

record() {
  local out="$1"
  shift
  parecord --latency-msec=20 --device=cues.monitor --file-format=wav --rate=44100 --channels=2 \
    "$out" &
  local rec=$!
  # The monitor starts delivering only after a while; play once it does.
  for _ in $(seq 100); do
    [[ -f "$out" && $(stat -c %s "$out") -gt 8192 ]] && break
    sleep 0.05
  done
  local said
  said="$("$probe" "$@")"
  # What is still in flight when the recorder stops is lost: let silence follow.
  sleep 1.5
  kill -INT "$rec"
  wait "$rec" 2>/dev/null || true
  if [[ "$said" == *beep* ]]; then
    echo "FAIL: the sound output fell back on the beep: $said"
    exit 1
  fi
}

within() {  # within A B TOLERANCE: |A - B| <= TOLERANCE
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'
}

move="$sounds/move.wav"
push="$sounds/pushbox.wav"
over="$sounds/over.wav"

record "$work/move.wav" "$move"
heard="$(audible_length "$work/move.wav")"
file="$(audible_length "$move")"
echo "move: file ${file}s, heard ${heard}s"
sox "$work/move.wav" -n stat 2>&1 | grep -E 'Length|Maximum amplitude'
if ! within "$heard" "$file" 0.02; then
  echo "FAIL: the step's cue did not come out whole"
  exit 1
fi

gap_ms=40
record "$work/solve.wav" "$push" "$gap_ms" "$over"
heard="$(audible_length "$work/solve.wav")"
push_len="$(audible_length "$push")"
over_len="$(audible_length "$over")"
cut="$(awk -v o="$over_len" -v g="$gap_ms" 'BEGIN { print o + g / 1000 }')"
echo "solve: push ${push_len}s, over ${over_len}s, heard ${heard}s (cut at ${gap_ms} ms: ${cut}s)"
sox "$work/solve.wav" -n stat 2>&1 | grep -E 'Length|Maximum amplitude'
if ! within "$heard" "$cut" 0.03; then
  echo "FAIL: the push's cue was not cut off by the solved level's cue"
  exit 1
fi

# The other way round tells a cut from two sounds mixed: a short cue started
# during a long one ends the sound early.
record "$work/cut.wav" "$over" "$gap_ms" "$move"
heard="$(audible_length "$work/cut.wav")"
move_len="$(audible_length "$move")"
cut="$(awk -v m="$move_len" -v g="$gap_ms" 'BEGIN { print m + g / 1000 }')"
echo "cut: over ${over_len}s, then move after ${gap_ms} ms, heard ${heard}s (expected ${cut}s)"
if ! within "$heard" "$cut" 0.03; then
  echo "FAIL: a new cue did not stop the one still playing"
  exit 1
fi
echo "PASS"
