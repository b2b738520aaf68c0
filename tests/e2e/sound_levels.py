"""Levels of a recording made at a PulseAudio monitor, for the live tests: the RMS (0..32767)
of each 100 ms window of a 16-bit WAV file, and the steady stretches among them. The tests
look for what they measure wherever it lies in the recording, so a machine that starts
slowly or runs late moves it without breaking them."""
import array
import math
import wave

WINDOW_SECONDS = 0.1


def window_levels(path):
    with wave.open(path) as recording:
        rate, channels = recording.getframerate(), recording.getnchannels()
        samples = array.array('h', recording.readframes(recording.getnframes()))
    step = int(rate * WINDOW_SECONDS) * channels
    levels = []
    for start in range(0, len(samples) - step + 1, step):
        part = samples[start:start + step]
        levels.append(math.sqrt(sum(s * s for s in part) / len(part)))
    return levels


def steady_runs(levels, low, high, tolerance=0.2):
    """(first window, length, median level) of each run of windows between `low` and
    `high` whose levels stay within `tolerance` of the run's first window."""
    runs, start = [], None
    for i, level in enumerate(levels + [None]):
        inside = level is not None and low < level < high
        if inside and start is not None and abs(level - levels[start]) > tolerance * levels[start]:
            inside = False
            runs.append((start, i - start))
            start = i
            continue
        if inside and start is None:
            start = i
        elif not inside and start is not None:
            runs.append((start, i - start))
            start = None
    return [(s, n, sorted(levels[s:s + n])[n // 2]) for s, n in runs]
