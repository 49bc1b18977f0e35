#!/usr/bin/env bash
# cue_match must tell a right recording from a wrong one. Recordings made
# here with sox from the game's own cues stand in for a faulty sound output:
# a cue with its tail dropped, played twice, mixed under the next instead of
# cut, or cut late; and for a sound one, at another rate or level, or
# stalled by a busy machine. (A cue that stops early and leaves silence until
# the next begins can't be told from a stall, nor from the next cue starting
# early: the recording alone does not say when the next was asked for.)
# Usage: cue_match_test.sh PATH/TO/cue_match SOUND_DIR
set -euo pipefail
match="$(realpath "$1")"
sounds="$(realpath "$2")"
if ! command -v sox >/dev/null; then
  echo "SKIP: sox is not installed"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
move="$sounds/move.wav"
push="$sounds/pushbox.wav"
over="$sounds/over.wav"
nomove="$sounds/nomove.wav"

# part FILE AT [LENGTH [RATE [VOLUME]]]: FILE starting AT seconds into the
# recording, cut to LENGTH seconds; prints the part's name.
part() {
  local out rate="${4:-44100}"
  out="$(mktemp -p "$work" part.XXXXXX.wav)"
  local trim=()
  [[ -n "${3:-}" && "$3" != - ]] && trim=(trim 0 "$3")
  sox -D -v "${5:-1}" "$1" -r "$rate" -c 2 -b 16 "$out" "${trim[@]}" pad "$2"
  echo "$out"
}
# mix OUT PART...: a 2-second recording of the parts sounding together.
mix() {
  local out="$1"
  shift
  sox -D -n -r "$(soxi -r "$1")" -c 2 -b 16 "$work/canvas.wav" trim 0 2
  local args=(-v 1 "$work/canvas.wav")
  for p in "$@"; do args+=(-v 1 "$p"); done
  sox -D -m "${args[@]}" "$out" trim 0 2
}

# stall IN OUT AT SILENCE SKIP: the output stalled AT seconds in: SILENCE
# seconds of exact silence, after which it goes on SKIP seconds further on.
stall() {
  sox -D "$1" "$work/before.wav" trim 0 "=$3"
  sox -D "$1" "$work/after.wav" trim "=$(awk -v a="$3" -v s="$5" 'BEGIN { print a + s }')"
  sox -D -n -r "$(soxi -r "$1")" -c 2 -b 16 "$work/silence.wav" trim 0 "$4"
  sox -D "$work/before.wav" "$work/silence.wav" "$work/after.wav" "$2"
}

failures=0
# expect STATUS WHAT ARGS...: cue_match ARGS must end with STATUS.
expect() {
  local want="$1" what="$2" got=0
  shift 2
  "$match" "$@" >"$work/said" || got=$?
  if [[ "$got" != "$want" ]]; then
    echo "WRONG: $what: cue_match said $got, expected $want"
    sed 's/^/    /' "$work/said"
    failures=$((failures + 1))
  else
    echo "right: $what: $(tail -n1 "$work/said")"
  fi
}

# A lone cue. Its lengths: move 70 ms, pushbox 220 ms, over 440 ms.
mix "$work/w.wav" "$(part "$move" 0.3)"
expect 0 "a step heard whole" whole "$work/w.wav" "$move"
mix "$work/w.wav" "$(part "$over" 0.3 - 48000)"
expect 0 "a long cue heard whole at another rate" whole "$work/w.wav" "$over"
mix "$work/w.wav" "$(part "$over" 0.3 - 44100 0.4)"
expect 0 "a long cue heard whole, quieter" whole "$work/w.wav" "$over"
# A start or an end missing next to silence may have been lost in a stall
# there, so one recording cannot tell; sound_output.sh records again, and an
# output that always drops it fails there.
mix "$work/w.wav" "$(part "$move" 0.3 0.050)"
expect 3 "a step with its tail dropped" whole "$work/w.wav" "$move"
mix "$work/w.wav" "$(part "$over" 0.3 0.400)"
expect 3 "a long cue missing its last 40 ms" whole "$work/w.wav" "$over"
sox -D "$move" -r 44100 "$work/move44.wav"
sox -D "$work/move44.wav" "$work/late.wav" trim 0.010
mix "$work/w.wav" "$(part "$work/late.wav" 0.31)"
expect 3 "a step missing its first 10 ms" whole "$work/w.wav" "$move"
mix "$work/w.wav" "$(part "$move" 0.3)" "$(part "$move" 0.5)"
expect 1 "a step played twice" whole "$work/w.wav" "$move"
mix "$work/w.wav" "$(part "$push" 0.3)"
expect 1 "another cue in its place" whole "$work/w.wav" "$move"
# A busy machine stalls the output: silence, then the sound goes on at most
# a little further on than the silence lasted; it may also skip a few samples
# without a stall. Losing more than that is a fault.
mix "$work/w.wav" "$(part "$move" 0.3)"
stall "$work/w.wav" "$work/s.wav" 0.32 0.005 0.002
expect 0 "a step through a stall of 5 ms that skipped 2 ms" whole "$work/s.wav" "$move"
mix "$work/w.wav" "$(part "$over" 0.3)"
stall "$work/w.wav" "$work/s.wav" 0.45 0.001 0.060
expect 1 "a long cue missing 60 ms behind a stall of 1 ms" whole "$work/s.wav" "$over"

# Push, then the solved level's cue 60 ms later (at 0.360 s).
mix "$work/c.wav" "$(part "$push" 0.3 0.060)" "$(part "$over" 0.36)"
expect 0 "the push cut off where the next cue begins" cut "$work/c.wav" "$push" "$over"
mix "$work/c.wav" "$(part "$push" 0.3 0.060)" "$(part "$over" 0.36)"
stall "$work/c.wav" "$work/s1.wav" 0.33 0.004 0.001
stall "$work/s1.wav" "$work/s.wav" 0.564 0.012 0.003
expect 0 "the same through stalls in both cues" cut "$work/s.wav" "$push" "$over"
stall "$work/c.wav" "$work/s.wav" 0.36 0.008 0.002
expect 0 "the same through a stall where the next cue begins" cut "$work/s.wav" "$push" "$over"
mix "$work/c.wav" "$(part "$push" 0.3 0.060 48000)" "$(part "$over" 0.36 - 48000)"
expect 0 "the same at another rate" cut "$work/c.wav" "$push" "$over"
mix "$work/c.wav" "$(part "$push" 0.3)" "$(part "$over" 0.36)"
expect 1 "the push mixed under the next cue" cut "$work/c.wav" "$push" "$over"
stall "$work/c.wav" "$work/s.wav" 0.40 0.008 0.002
expect 1 "the same through a stall" cut "$work/s.wav" "$push" "$over"
mix "$work/c.wav" "$(part "$push" 0.3 0.080)" "$(part "$over" 0.36)"
expect 1 "the push going on 20 ms into the next cue" cut "$work/c.wav" "$push" "$over"
mix "$work/c.wav" "$(part "$push" 0.3 0.060)" "$(part "$over" 0.36)"
stall "$work/c.wav" "$work/s.wav" 0.33 0.001 0.025
expect 1 "the push missing 25 ms behind a stall of 1 ms" cut "$work/s.wav" "$push" "$over"
mix "$work/c.wav" "$(part "$push" 0.3 0.060)" "$(part "$over" 0.36 0.300)"
expect 3 "the next cue with its tail dropped" cut "$work/c.wav" "$push" "$over"
mix "$work/c.wav" "$(part "$over" 0.3 0.060)" "$(part "$move" 0.36)"
expect 0 "a long cue cut off by a short one" cut "$work/c.wav" "$over" "$move"
mix "$work/c.wav" "$(part "$over" 0.3)" "$(part "$move" 0.36)"
expect 1 "a long cue mixed under a short one" cut "$work/c.wav" "$over" "$move"
mix "$work/c.wav" "$(part "$push" 0.3)" "$(part "$over" 0.6)"
expect 3 "the next cue only after the push ended: cannot tell" cut "$work/c.wav" "$push" "$over"
mix "$work/c.wav" "$(part "$over" 0.3)"
expect 3 "the first cue never heard: cannot tell" cut "$work/c.wav" "$push" "$over"

# A beep from another output: the server may mix up to 5 ms of the cut cue
# again under its start, no more.
mix "$work/c.wav" "$(part "$over" 0.3 0.064)" "$(part "$nomove" 0.36)"
expect 0 "a long cue cut off by a beep, 4 ms under it" beep "$work/c.wav" "$over" "$nomove"
mix "$work/c.wav" "$(part "$over" 0.3 0.080)" "$(part "$nomove" 0.36)"
expect 1 "a long cue going on 20 ms into a beep" beep "$work/c.wav" "$over" "$nomove"
mix "$work/c.wav" "$(part "$over" 0.3)" "$(part "$nomove" 0.36)"
expect 1 "a long cue mixed under a beep" beep "$work/c.wav" "$over" "$nomove"

# A push, then four steps, asked 250 ms apart. Late by 150 ms, the push is
# cut off by the first step and leads it by only 100 ms.
steps=("$(part "$move" 0.55)" "$(part "$move" 0.80)" "$(part "$move" 1.05)" "$(part "$move" 1.30)")
mix "$work/p.wav" "$(part "$push" 0.3)" "${steps[@]}"
expect 0 "the first cue as prompt as the rest" prompt "$work/p.wav" "$push" "$move" 4
mix "$work/p.wav" "$(part "$push" 0.45 0.100)" "${steps[@]}"
expect 1 "the first cue 150 ms late" prompt "$work/p.wav" "$push" "$move" 4
mix "$work/p.wav" "${steps[@]}"
expect 1 "the first cue lost" prompt "$work/p.wav" "$push" "$move" 4
mix "$work/p.wav" "$(part "$push" 0.3)" "${steps[@]:0:3}"
expect 1 "a step lost" prompt "$work/p.wav" "$push" "$move" 4

if ((failures)); then
  echo "FAIL: $failures recordings judged wrongly"
  exit 1
fi
echo "PASS"
