// End-to-end renders: a headless render ends by itself with its song or its disc, whatever it
// writes; an album keeps the start of the first track it plays; a video may begin at the first
// picture with the song; a recording that cannot be written or a closed terminal end the
// run with the video finished as far as it can be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_morvane.h"
#include "support/temp_directory.h"
#include "support/wav_fixture.h"

namespace {

struct Finished {
    int exit_code = -1;
    std::string errors;  // standard error
};

// Runs morvane in `directory` like run_morvane, with standard error kept and, as a guard
// against a run that never ends, files limited to 25 MB (or as `limits` says) and the run to
// 120 s.
Finished run_bounded(const std::string& directory, const std::string& arguments,
                     const std::string& limits = "ulimit -f 51200") {
    const RunResult run = run_shell("cd '" + directory + "' && " + limits +
                                    " && env -u DISPLAY -u WAYLAND_DISPLAY "
                                    "SDL_AUDIODRIVER=dummy timeout 120 '" MORVANE_BINARY "' " +
                                    arguments + " 2>&1 >/dev/null");
    return {run.exit_code, run.output};
}

// `seconds` of a 440 Hz tone (or silence) as a 44.1 kHz stereo WAV.
std::string tone(double seconds, double level) {
    return make_wav(44100, 2, static_cast<std::uint32_t>(seconds * 44100),
                    [level](std::uint32_t f, int) { return level * std::sin(f * 0.0626893); });
}

// The sound of a video, mono 16-bit at 8 kHz.
std::vector<std::int16_t> decoded_sound(const std::string& path) {
    std::vector<std::int16_t> samples;
    const std::string command =
        "ffmpeg -v error -i '" + path + "' -vn -ac 1 -ar 8000 -f s16le - 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return samples;
    }
    std::int16_t sample;
    while (std::fread(&sample, sizeof sample, 1, pipe) == 1) {
        samples.push_back(sample);
    }
    pclose(pipe);
    return samples;
}

double duration_of(const std::string& path) {
    const std::string command =
        "ffprobe -v error -show_entries format=duration -of "
        "default=noprint_wrappers=1:nokey=1 '" +
        path + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    char text[64] = {};
    const bool read = pipe != nullptr && std::fgets(text, sizeof text, pipe) != nullptr;
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return read ? std::atof(text) : -1.0;
}

TEST(RenderEnd, ASongRenderEndsWithTheSongWhateverItWrites) {
    // A 1.5 s song; every run would go on for ever (or to the guard) if it did not end.
    const struct {
        const char* name;
        const char* arguments;
    } kCases[] = {
        {"y4m", "-L --line=file:song.wav --record=v.y4m --fps=2"},
        {"snapshots", "-L --line=file:song.wav --snap=1,30"},
        {"screen dumps", "-L --line=file:song.wav --screens=screens"},
        {"nothing", "-L --line=file:song.wav"},
        {"microphone", "-O --card=oldsb --mic=file:song.wav --snap=30"},
        {"album", "--snap=30 --record=a.y4m --fps=2 song.wav"},
    };
    for (const auto& c : kCases) {
        TempDirectory directory;
        directory.write("song.wav", tone(1.5, 0.5));
        const Finished run =
            run_bounded(directory.str(), std::string("--headless --epoch=5 ") + c.arguments);
        ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.errors;
        EXPECT_FALSE(std::filesystem::exists(directory.path() / "snap-30.png")) << c.name;
        for (const char* video : {"v.y4m", "a.y4m"}) {
            if (std::filesystem::exists(directory.path() / video)) {
                // The start-up screen, the song and the closing screens: well under 30 s.
                const auto frames =
                    std::filesystem::file_size(directory.path() / video) / (640 * 480 * 3 / 2);
                EXPECT_GT(frames, 2u) << c.name;
                EXPECT_LT(frames, 2u * 30) << c.name;
            }
        }
    }
}

TEST(RenderEnd, AnAlbumRenderEndsWithTheDiscAndHearsItsFirstTrackFromItsStart) {
    // The loud track is the first one played: track 1 by itself, or the track -c asks for
    // during the start-up, before the card listens. A silent second of track after it.
    const struct {
        const char* name;
        const char* files;
    } kCases[] = {
        {"from track 1", "loud.wav quiet.wav"},
        {"-c 2", "-c 2 quiet.wav loud.wav quiet.wav"},
    };
    for (const auto& c : kCases) {
        TempDirectory directory;
        directory.write("loud.wav", tone(1.0, 0.5));
        directory.write("quiet.wav", tone(1.0, 0.0));
        const Finished run = run_bounded(
            directory.str(), std::string("--headless --epoch=5 --record=album.mp4 ") + c.files);
        ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.errors;
        const std::vector<std::int16_t> sound = decoded_sound(directory.str() + "/album.mp4");
        std::size_t first = sound.size(), last = 0;
        for (std::size_t i = 0; i < sound.size(); ++i) {
            if (std::abs(sound[i]) > 1500) {
                first = std::min(first, i);
                last = i;
            }
        }
        ASSERT_LT(first, last) << c.name << ": the tone was not heard";
        // All of the loud track (1 s at 8 kHz), give or take the encoder's edges.
        EXPECT_NEAR(static_cast<double>(last - first), 8000.0, 80.0) << c.name;
        // The video ends when the quiet track after it has played out.
        const double end = static_cast<double>(last) / 8000 + 1.0;
        EXPECT_NEAR(duration_of(directory.str() + "/album.mp4"), end, 0.2) << c.name;
    }
}

// The first loud sample of a video's sound, in seconds, or -1.
double sound_onset(const std::string& path) {
    const std::vector<std::int16_t> sound = decoded_sound(path);
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (std::abs(sound[i]) > 1500) {
            return static_cast<double>(i) / 8000;
        }
    }
    return -1.0;
}

TEST(RenderStart, FromTheFirstPictureTheVideoAndTheSongBeginTogether) {
    TempDirectory directory;
    directory.write("song.wav", tone(1.5, 0.5));
    directory.write("1.wav", tone(1.5, 0.5));
    const struct {
        const char* arguments;
        const char* video;
        bool from_picture;
    } kCases[] = {
        {"-L --line=file:song.wav --record=song.mp4", "song.mp4", false},
        {"-L --line=file:song.wav --record=song-picture.mp4 --from-first-picture",
         "song-picture.mp4", true},
        {"--record=album-picture.mkv --from-first-picture 1.wav", "album-picture.mkv", true},
    };
    for (const auto& c : kCases) {
        const Finished run =
            run_bounded(directory.str(), std::string("--headless --epoch=5 ") + c.arguments);
        ASSERT_EQ(run.exit_code, 0) << c.video << ": " << run.errors;
        const std::string path = directory.str() + "/" + c.video;
        const double onset = sound_onset(path);
        const double length = duration_of(path);
        if (c.from_picture) {
            // The song from the first moments on, and nothing but the song.
            EXPECT_GE(onset, 0.0) << c.video;
            EXPECT_LT(onset, 0.15) << c.video;
            EXPECT_NEAR(length, 1.5, 0.2) << c.video;
        } else {
            // The start-up screen first, for some seconds.
            EXPECT_GT(onset, 1.0) << c.video;
            EXPECT_NEAR(length, onset + 1.5, 0.2) << c.video;
        }
    }
}

TEST(RecordFailure, AVideoThatCannotBeWrittenEndsTheRunWithExitCode3) {
    TempDirectory directory;
    // A full disk from the first frame on (Y4M), and a file that outgrows its limit part of
    // the way through (MP4): each says so once and ends the run, not after 600 s.
    std::filesystem::create_symlink("/dev/full", directory.path() / "full.y4m");
    const Finished full =
        run_bounded(directory.str(), "-D --headless --quit-after=600 --record=full.y4m");
    EXPECT_EQ(full.exit_code, 3) << full.errors;
    // The render's closing line of the flash check follows.
    const std::string check = "morvane: flash check: ";
    EXPECT_EQ(full.errors.substr(0, full.errors.find(check)),
              "morvane: --record: cannot write full.y4m: No space left on device\n");
    const Finished limited =
        run_bounded(directory.str(), "-D --headless --quit-after=600 --record=big.mp4",
                    "ulimit -f 300 && trap '' XFSZ");
    EXPECT_EQ(limited.exit_code, 3) << limited.errors;
    EXPECT_EQ(limited.errors.substr(0, limited.errors.find(check)),
              "morvane: --record: cannot write big.mp4: File too large\n");
}

TEST(RecordFailure, AClosedTerminalEndsTheRunWithTheVideoFinished) {
    TempDirectory directory;
    // Hang-ups once the video has begun, again and again until the run ends: a closed
    // terminal sends more than one (the shell forwards its own, the kernel signals the
    // foreground group). A run left alone would last an hour.
    const std::string command =
        "cd '" + directory.str() +
        "' && { env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "
        "timeout --foreground 120 '" MORVANE_BINARY
        "' -D --headless --quit-after=3600 --record=hup.mkv "
        "--record-size=160x120 >/dev/null 2>&1 & } ; pid=$!; "
        "while [ ! -s hup.mkv ] && kill -0 $pid 2>/dev/null; do "
        "sleep 0.05; done; while kill -HUP $pid 2>/dev/null; do sleep 0.002; "
        "done; wait $pid";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const double length = duration_of(directory.str() + "/hup.mkv");
    EXPECT_GT(length, 0.0) << "the video was not finished";
    EXPECT_LT(length, 3600.0);
}

}  // namespace
