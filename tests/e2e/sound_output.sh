#!/usr/bin/env bash
# Real sound output, headless: a private PulseAudio server with a null sink,
# the game's own sound output playing cues into it, and a recording of the
# sink's monitor. cue_match finds each cue in the recording by its waveform,
# so every time is read from the recording, never from when this script or
# the probe happened to run:
#   1. a lone cue comes out whole, once, and nothing else;
#   2. a push's cue is cut off where the solved level's cue begins, and a long
#      cue where a short one begins: one sound at a time, the newest wins.
# Usage: sound_output.sh PATH/TO/sound_probe PATH/TO/cue_match SOUND_DIR
set -euo pipefail
probe="$(realpath "$1")"
match="$(realpath "$2")"
sounds="$(realpath "$3")"
for tool in pulseaudio pactl pacat parecord sox; do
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
for _ in $(seq 300); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
if ! pactl info >/dev/null 2>&1; then
  echo "SKIP: PulseAudio did not answer"
  exit 77
fi

# Without a stream the monitor goes quiet and drops the start of the first sound.
pacat --playback --device=cues --raw --format=s16le --rate=44100 --channels=2 /dev/zero &
pids+=($!)

bytes_per_second=$((44100 * 2 * 2))
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
# Waits until the recording has grown by BYTES, however long that takes: the
# recorder's own output is the clock.
grow() {
  local file="$1" target=$(($(size_of "$1") + $2))
  while (($(size_of "$file") < target)); do
    if ! kill -0 "$3" 2>/dev/null; then
      echo "FAIL: the recorder stopped"
      exit 1
    fi
    sleep 0.05
  done
}

# record OUT PROBE-ARGS...: plays through the probe while recording the sink.
record() {
  local out="$1"
  shift
  rm -f "$out"
  parecord --latency-msec=20 --device=cues.monitor --file-format=wav --format=s16le --rate=44100 \
    --channels=2 "$out" &
  local rec=$!
  # A quarter of a second of silence first, so the recording opens quiet.
  grow "$out" $((bytes_per_second / 4)) "$rec"
  local said
  said="$("$probe" "$@")"
  # Whatever is still on its way from the probe to the sink arrives within the
  # next second of recording; the recording ends in silence after it.
  grow "$out" "$bytes_per_second" "$rec"
  kill -INT "$rec"
  wait "$rec" 2>/dev/null || true
  if [[ "$said" == *beep* ]]; then
    echo "FAIL: the sound output fell back on the beep: $said"
    exit 1
  fi
}

# check NAME MODE CUES... -- PROBE-ARGS...: records and analyses; when the
# recording cannot tell (the cues overlapped too little, which load can cause),
# records again, a few times at most.
check() {
  local name="$1" mode="$2"
  shift 2
  local cues=()
  while [[ "$1" != "--" ]]; do cues+=("$1"); shift; done
  shift
  local attempt status
  for attempt in 1 2 3 4 5; do
    record "$work/$name.wav" "$@"
    status=0
    "$match" "$mode" "$work/$name.wav" "${cues[@]}" || status=$?
    case "$status" in
      0) return 0 ;;
      3) echo "($name: recording again, attempt $attempt could not tell)" ;;
      *) echo "FAIL: $name"; exit 1 ;;
    esac
  done
  echo "FAIL: $name: five recordings in a row could not tell"
  exit 1
}

move="$sounds/move.wav"
push="$sounds/pushbox.wav"
over="$sounds/over.wav"
gap_ms=60
# The output opens its device on the first sound. What the first sound after
# that loses is the device's business, not the cues': a silent file opens it,
# and the cues under test follow once it is running.
quiet="$work/quiet.wav"
sox -D -n -r 22050 -c 1 -b 16 "$quiet" trim 0 0.2
open=("$quiet" 400)

check lone_step whole "$move" -- "${open[@]}" "$move"
check lone_over whole "$over" -- "${open[@]}" "$over"
# The move that solves a level: the push's cue cut off by the solved level's.
check solve cut "$push" "$over" -- "${open[@]}" "$push" "$gap_ms" "$over"
# The other way round: a short cue cuts off a long one.
check short_cuts_long cut "$over" "$move" -- "${open[@]}" "$over" "$gap_ms" "$move"
echo "PASS"
