#!/usr/bin/env bash
# The game side by side with the floor (bench/floor.cpp: a window of the
# game's shape with no game and no sound), started in turn on a private X
# server and a private sound server with a silent output, each timed from
# outside by bench/window_probe. Prints each figure as game / floor, the
# median over the rounds with the lowest and highest round in brackets, and
# the load average before and after.
# Usage: scripts/floor-ratios.sh [BUILD_DIR] [ROUNDS]
#   BUILD_DIR  a release build with the benchmarks (default build/release)
#   ROUNDS     game-and-floor pairs (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/release}")"
rounds="${2:-9}"
game="$build/app/Cratory"
floor="$build/bench/floor"
probe="$build/bench/window_probe"
bench="$build/bench/ui_bench"
for f in "$game" "$floor" "$probe" "$bench"; do
  [[ -x "$f" ]] || { echo "missing $f: build the release preset first" >&2; exit 2; }
done
for tool in Xvfb pulseaudio pactl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work="$(mktemp -d)"
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work"
export PULSE_SERVER="unix:$work/pulse/native"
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
pulseaudio -n -F "$work/server.pa" --exit-idle-time=-1 --log-target=file:"$work/pulse.log" -D
# Up once it answers, and then asked again: no round runs without it. The
# limit only ends a hung start.
for _ in $(seq 600); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null || { echo "the sound server did not answer" >&2; cat "$work/pulse.log" >&2; exit 1; }

# Xvfb names its display on a pipe once it takes clients, or ends it unnamed.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
pids+=($!)
number=""
read -r -t 120 number <"$work/displayfd" || true
[[ "$number" =~ ^[0-9]+$ ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"

# The game plays level 1 with its own sounds; up and down there are plain steps.
mkdir -p "$work/play/sound"
cp resources/sounds/*.wav "$work/play/sound/"

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq "$rounds"); do
  rm -f "$work/play/Cratory.ini"
  (cd "$work/play" && "$probe" --keys 1000 --timed 30 --monitor cues.monitor -- "$game") >>"$work/game.txt"
  # Recorded too, though silent: the recording costs the machine the same for both.
  (cd "$work/play" && "$probe" --keys 1000 --timed 30 --monitor cues.monitor -- "$floor") >>"$work/floor.txt"
  echo "round $r of $rounds" >&2
done
# The game again with a step sound of 50 MB in place of its own: a key press
# must not wait for the file, nor the game hold it all.
mkdir -p "$work/huge/sound"
cp resources/sounds/*.wav "$work/huge/sound/"
sox -n -r 44100 -c 2 -b 16 "$work/huge/sound/move.wav" synth 300 sine 300 vol 0.3
for r in $(seq 3); do
  rm -f "$work/huge/Cratory.ini"
  (cd "$work/huge" && "$probe" --keys 300 --timed 30 --monitor cues.monitor -- "$game") >>"$work/huge.txt"
  echo "round $r of 3 with a 50 MB step sound" >&2
done
"$bench" --benchmark_filter='BM_DrawBoard$|BM_FloorRowCopy|BM_FloorPainter' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null >"$work/draw.csv"
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# One value per round from each file; ratios are taken round by round.
field() { sed -n "s/.*\\b$2=\\([-0-9.]*\\).*/\\1/p" "$1"; }
spread() {  # NAME GOAL then ratios on stdin
  sort -g | awk -v name="$1" -v goal="$2" '
    { v[NR] = $1 }
    END {
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%-58s %6.2fx  [%.2f-%.2f]  goal %s\n", name, m, v[1], v[NR], goal
    }'
}
ratio() {  # NAME GOAL GAME_FIELD FLOOR_FIELD [FLOOR_FILE]
  paste <(field "$work/game.txt" "$3") <(field "${5:-$work/floor.txt}" "$4") |
    awk '$1 > 0 && $2 > 0 { print $1 / $2 }' | spread "$1" "$2"
}
against_game() {  # NAME FIELD: median with the large sound / median with the game's own
  paste <(field "$work/huge.txt" "$2" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }') \
    <(field "$work/game.txt" "$2" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }') |
    awk -v name="$1" '{ printf "%-58s %6.2fx\n", name, $1 / $2 }'
}
absolute() {  # NAME FILE FIELD UNIT
  field "$2" "$3" | sort -g | awk -v name="$1" -v unit="$4" '
    { v[NR] = $1 } END { printf "  %-56s %8.2f %s [%.2f-%.2f]\n", name, v[int((NR + 1) / 2)], unit, v[1], v[NR] }'
}

echo "Game / floor, median of $rounds rounds [lowest-highest]; load average before $load_before, after $load_after"
ratio "start-up CPU to the first frame" "<= 1.05" cpu_ms cpu_ms
ratio "peak memory after start" "<= 1.05" rss_start_kb rss_start_kb
ratio "peak memory after 1,000 moves with sound" "<= 1.08" rss_keys_kb rss_keys_kb
ratio "first key press after start to flushed frame" "<= 1.2" key1_ms key1_ms
# The floor plays no sound: its first frame after a key is the soonest a
# program of this shape answers that key at all.
ratio "first cue after start, key to sound (floor: to its frame)" "<= 1.3" cue1_ms key1_ms
ratio "key press to flushed frame, from the second key on" "keep" keys_ms keys_ms
ratio "key press to the cue's first sound, from the second key on" "keep" cues_ms keys_ms
awk -F, '/_median"?,/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); t[$1] = $3 }
  END {
    printf "%-58s %6.2fx  goal keep\n", "board redraw (DrawBoard) against a plain row copy", t["BM_DrawBoard"] / t["BM_FloorRowCopy"]
    printf "%-58s %6.2fx  goal keep\n", "board redraw (DrawBoard) against QPainter", t["BM_DrawBoard"] / t["BM_FloorPainter"]
  }' "$work/draw.csv"
echo "With a 50 MB step sound, against the game with its own (3 rounds):"
against_game "  key press to flushed frame, from the second key on" keys_ms
against_game "  peak memory after 300 moves (game: after 1,000)" rss_keys_kb
echo "The figures themselves, median [lowest-highest]:"
absolute "game: start-up CPU to the first frame" "$work/game.txt" cpu_ms ms
absolute "floor: start-up CPU to the first frame" "$work/floor.txt" cpu_ms ms
absolute "game: peak memory after start" "$work/game.txt" rss_start_kb KiB
absolute "floor: peak memory after start" "$work/floor.txt" rss_start_kb KiB
absolute "game: peak memory after 1,000 moves" "$work/game.txt" rss_keys_kb KiB
absolute "floor: peak memory after 1,000 keys" "$work/floor.txt" rss_keys_kb KiB
absolute "game: first key to frame" "$work/game.txt" key1_ms ms
absolute "floor: first key to frame" "$work/floor.txt" key1_ms ms
absolute "game: first key to sound" "$work/game.txt" cue1_ms ms
absolute "game: later keys to frame" "$work/game.txt" keys_ms ms
absolute "floor: later keys to frame" "$work/floor.txt" keys_ms ms
absolute "game: later keys to sound" "$work/game.txt" cues_ms ms
absolute "game with a 50 MB step sound: later keys to frame" "$work/huge.txt" keys_ms ms
absolute "game with a 50 MB step sound: peak memory after 300 moves" "$work/huge.txt" rss_keys_kb KiB
