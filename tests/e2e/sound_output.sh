#!/usr/bin/env bash
# Real sound output into a private sound server, recorded from its sink (see
# pulse_pipe.sh):
#   1. a lone cue comes out whole, once, and nothing else;
#   2. a push's cue is cut off where the solved level's cue begins, and a long
#      cue where a short one begins: one sound at a time, the newest wins.
# Usage: sound_output.sh PATH/TO/sound_probe PATH/TO/cue_match SOUND_DIR
set -euo pipefail
probe="$(realpath "$1")"
match="$(realpath "$2")"
sounds="$(realpath "$3")"
source "$(dirname "$0")/pulse_pipe.sh"
start_server

move="$sounds/move.wav"
push="$sounds/pushbox.wav"
over="$sounds/over.wav"
gap_ms=60

check lone_step whole "$move" -- "$move"
check lone_over whole "$over" -- "$over"
# The move that solves a level: the push's cue cut off by the solved level's.
check solve cut "$push" "$over" -- "$push" "$gap_ms" "$over"
# The other way round: a short cue cuts off a long one.
check short_cuts_long cut "$over" "$move" -- "$over" "$gap_ms" "$move"
echo "PASS"
