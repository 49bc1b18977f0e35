#!/usr/bin/env bash
# A cue whose file is missing, started while another cue plays: the playing
# cue stops and the beep comes instead; the newest cue wins even when it can't
# be played. Real output into a private PulseAudio server with a null sink,
# recorded from its monitor and measured with sox.
# Usage: sound_missing.sh PATH/TO/sound_probe
set -euo pipefail
probe="$(realpath "$1")"
for tool in pulseaudio pactl parecord sox; do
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
rec=""
cleanup() {
  [[ -n "$rec" ]] && kill "$rec" 2>/dev/null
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
  exit 77
fi
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

# A long tone, so that being cut off is plain however busy the machine is.
sox -n -r 22050 -c 1 -b 16 "$work/long.wav" synth 3 sine 440 vol 0.5

parecord --latency-msec=20 --device=cues.monitor --file-format=wav --rate=44100 --channels=1 \
  "$work/heard.wav" &
rec=$!
for _ in $(seq 100); do
  [[ -f "$work/heard.wav" && $(stat -c %s "$work/heard.wav") -gt 8192 ]] && break
  sleep 0.05
done
said="$("$probe" "$work/long.wav" 200 "$work/no_such_cue.wav")"
sleep 0.5
kill -INT "$rec"
wait "$rec" 2>/dev/null || true
rec=""

heard="$(sox "$work/heard.wav" -n silence 1 0.002 0.5% reverse silence 1 0.002 0.5% reverse stat 2>&1 |
  awk '/^Length/ {print $3}')"
echo "long tone 3 s, missing file started after it; heard ${heard:-0}s; the probe said: ${said:-nothing}"
if [[ "$said" != *beep* ]]; then
  echo "FAIL: no beep for the missing file"
  exit 1
fi
if ! awk -v h="${heard:-0}" 'BEGIN { exit !(h > 0.05) }'; then
  echo "FAIL: the tone was not heard at all"
  exit 1
fi
if ! awk -v h="$heard" 'BEGIN { exit !(h < 1.5) }'; then
  echo "FAIL: the tone played on under the beep"
  exit 1
fi
echo "PASS"
