# Sourced by the live tests and the live benchmarks: they run one at a time (they share the
# sound server and real time), in a private home, with a virtual X server (screen
# LIVE_SCREEN, default 1024x768x24) and a PulseAudio server whose default sink is a null sink.
#
#   live_session SINK PROGRAM...   checks that Xvfb, pulseaudio, pactl and PROGRAM... are
#                                  installed (exit 77, skip, when one is not), then starts the
#                                  servers; sets `work` (a temporary directory) and `display`.
#                                  live_session_end runs at exit.
#   live_track PID...              processes of the caller's to stop at the end as well.
#   live_wait_streams KIND COUNT   waits (20 s at most) until the sound server has COUNT
#                                  streams of KIND (sink-inputs: players, source-outputs:
#                                  recorders); fails when it does not.
#   live_session_end               stops them and the servers and removes `work`.

live_servers=()
live_helpers=()
live_track() {
    live_helpers+=("$@")
}

live_session() {
    local sink=$1
    shift
    trap live_session_end EXIT
    exec 9>"${TMPDIR:-/tmp}/morvane-live-tests.lock"
    flock 9
    local program
    for program in Xvfb pulseaudio pactl "$@"; do
        command -v "$program" >/dev/null 2>&1 || { echo "skip: $program is not installed"; exit 77; }
    done

    work=$(mktemp -d)
    export HOME=$work
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # Xvfb picks a free display and writes its number once it accepts clients.
    Xvfb -displayfd 3 -screen 0 "${LIVE_SCREEN:-1024x768x24}" -nolisten tcp \
        3>"$work/display" >/dev/null 2>&1 &
    live_servers+=($!)
    pulseaudio --daemonize=no --exit-idle-time=-1 -n \
        --load="module-null-sink sink_name=$sink" --load=module-native-protocol-unix \
        >/dev/null 2>&1 &
    live_servers+=($!)
    local end=$((SECONDS + 20))
    while ! pactl info >/dev/null 2>&1 && [ $SECONDS -lt $end ]; do
        sleep 0.2
    done
    pactl info >/dev/null 2>&1 || { echo "skip: PulseAudio did not start"; exit 77; }
    end=$((SECONDS + 20))
    while ! grep -q '^[0-9]' "$work/display" 2>/dev/null && [ $SECONDS -lt $end ]; do
        sleep 0.1
    done
    grep -q '^[0-9]' "$work/display" 2>/dev/null || { echo "skip: Xvfb did not start"; exit 77; }
    display=":$(head -n 1 "$work/display")"
    pactl set-default-sink "$sink"
}

live_wait_streams() {
    local kind=$1 count=$2 end=$((SECONDS + 20))
    while [ $SECONDS -lt $end ]; do
        [ "$(pactl list short "$kind" 2>/dev/null | wc -l)" -eq "$count" ] && return 0
        sleep 0.1
    done
    echo "the sound server did not reach $count $kind" >&2
    return 1
}

live_session_end() {
    local pid
    for pid in "${live_helpers[@]}" "${live_servers[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    [ -n "${work:-}" ] && rm -rf "$work"
}
