#!/usr/bin/env bash
# A cue whose file is missing, started while another cue plays: the playing
# cue stops and the beep comes instead; the newest cue wins even when it can't
# be played. The beep is heard in the recording as a sound of its own (see
# sound_probe --beep), so where the cue stops and where the beep begins are
# both read from the recording (see pulse_pipe.sh): the cue is heard from its
# start until the beep begins, and none of it after but what the server mixes
# again as it starts the beep's own stream (cue_match beep).
# Usage: sound_missing.sh PATH/TO/sound_probe PATH/TO/cue_match SOUND_DIR
set -euo pipefail
probe="$(realpath "$1")"
match="$(realpath "$2")"
sounds="$(realpath "$3")"
source "$(dirname "$0")/pulse_pipe.sh"
start_server

# The beep stands in as the refused step's cue: a sound unlike the cut one,
# and one that cue_match knows how to find.
over="$sounds/over.wav"
beep="$sounds/nomove.wav"
beep_expected=yes
check missing_file beep "$over" "$beep" -- --beep "$beep" "$over" 60 "$work/no_such_cue.wav"
echo "PASS"
