# shellcheck shell=bash
# Sourced by the sound tests. Real sound output, headless: a private
# PulseAudio server whose only sink writes what it plays to a pipe, the game's
# own sound output (through sound_probe) playing cues into it, and what came
# out of the pipe kept. cue_match finds each cue in that by its waveform, so
# every time is read from the recording, never from when a script or the
# probe happened to run.
# (Not a null sink's monitor: when a stream starts, the server takes back
# what it has already mixed ahead and mixes it again with the new sound, and
# a monitor cannot take back what its recorder has read, so the start of
# every cue would be lost there. A pipe is never mixed ahead.)
#
# Needs $probe and $match set; gives start_server, record and check.
# shellcheck disable=SC2154 # $probe and $match are the sourcing script's

for tool in pulseaudio pactl sox; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

XDG_RUNTIME_DIR="$(mktemp -d)"
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
work="$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$work/pulse/native"
unset DISPLAY
pids=()
cleanup() {
  pulseaudio --kill 2>/dev/null || true
  # The server removes its own files as it ends, after --kill has returned:
  # removing the folder meanwhile would race it, and fail.
  for _ in $(seq 100); do
    pulseaudio --check 2>/dev/null || break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Everything the sink plays, from the start: silence while nothing plays.
mkfifo "$work/sink"
cat "$work/sink" >"$work/sink.raw" &
pids+=($!)
cat >"$work/server.pa" <<PA
load-module module-native-protocol-unix
load-module module-pipe-sink sink_name=cues file=$work/sink format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes
set-default-sink cues
PA

# Starts the server and returns once it answers.
start_server() {
  if ! pulseaudio -n -F "$work/server.pa" --exit-idle-time=-1 --log-target=file:"$work/pulse.log" \
    -D 2>>"$work/pulse.log"; then
    echo "SKIP: PulseAudio could not start here"
    cat "$work/pulse.log"
    exit 77
  fi
  for _ in $(seq 600); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "SKIP: PulseAudio did not answer"
  exit 77
}

frame=4 # bytes: two channels of 16 bits
bytes_per_second=$((44100 * frame))
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
# Waits until the sink has played BYTES more, however long that takes: the
# sink's own output is the clock.
grow() {
  local target=$(($(size_of "$work/sink.raw") + $1))
  while (($(size_of "$work/sink.raw") < target)); do sleep 0.05; done
}

# save FROM OUT: what the sink played from byte FROM until now, as a wave
# file.
save() {
  local to=$(($(size_of "$work/sink.raw") / frame * frame))
  dd if="$work/sink.raw" of="$2.raw" bs=64K iflag=skip_bytes,count_bytes skip="$1" \
    count=$((to - $1)) status=none
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$2.raw" "$2"
  rm -f "$2.raw"
}

# Whether the probe is to fall back on the beep: no, unless a test says so.
beep_expected=no

# record OUT PROBE-ARGS...: what the sink plays while the probe plays cues.
record() {
  local out="$1"
  shift
  # A quarter of a second of silence first, so the recording opens quiet.
  local from=$(($(size_of "$work/sink.raw") / frame * frame))
  grow $((bytes_per_second / 4))
  local said
  said="$("$probe" "$@")"
  # Whatever is still on its way from the probe to the sink comes out within
  # the next second; the recording ends in silence after it.
  grow "$bytes_per_second"
  save "$from" "$out"
  local beeped=no
  [[ "$said" == *beep* ]] && beeped=yes
  if [[ "$beeped" != "$beep_expected" ]]; then
    echo "FAIL: the sound output fell back on the beep: $beeped, expected: $beep_expected" \
      "(it said: ${said:-nothing})"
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
  while [[ "$1" != "--" ]]; do
    cues+=("$1")
    shift
  done
  shift
  local attempt status
  for attempt in 1 2 3 4 5; do
    record "$work/$name.wav" "$@"
    status=0
    "$match" "$mode" "$work/$name.wav" "${cues[@]}" || status=$?
    case "$status" in
      0) return 0 ;;
      3) echo "($name: recording again, attempt $attempt could not tell)" ;;
      *)
        echo "FAIL: $name"
        exit 1
        ;;
    esac
  done
  echo "FAIL: $name: five recordings in a row could not tell"
  exit 1
}
