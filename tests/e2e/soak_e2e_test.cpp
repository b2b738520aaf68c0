// Soak: thirty minutes of machine time, headless, with a dense random key script that
// visits every command, the option and text screens and the settings writer, while
// pictures, palette files, translation tables and a tone on the line input are all in use.
// The run must end cleanly (no sanitizer report when built with them) and leave the INI
// file well-formed. Prints the run's wall time and peak memory.
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/pcx_fixture.h"
#include "support/run_morvane.h"

namespace {

// Thirty minutes of machine time.
constexpr int kRunSeconds = 1800;

class Random {
  public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    std::uint32_t below(std::uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& from) {
        return from[below(N)];
    }

  private:
    std::uint32_t state_;
};

// Builds "T:key,..." in time order; `gap` is the time before the next key, in milliseconds.
class KeyScript {
  public:
    void add(const std::string& key, int gap) {
        if (!text_.empty()) {
            text_ += ',';
        }
        text_ += std::to_string(time_ / 1000) + "." + std::to_string(1000 + time_ % 1000).substr(1);
        text_ += ":" + key;
        time_ += gap;
    }
    int time() const { return time_; }
    const std::string& text() const { return text_; }

  private:
    int time_ = 2000;
    std::string text_;
};

std::string key_script(std::uint32_t seed) {
    static const std::array<const char*, 28> kCommands = {
        "w", "f", "p", "space", "d", "m", "l", "t", "*", "!", "s", "x", "f9", "comma",
        ".", "-", "+", "<",     ">", "_", "=", "W", "F", "P", "D", "T", "S",  "X"};
    static const std::array<const char*, 12> kOthers = {
        "enter", "tab", "up", "down", "left", "right", "home", "end", "pgup", "f5", "f8", "f12"};
    static const std::array<const char*, 6> kTextScreens = {"f1", "shift+f1", "/",
                                                            "?",  "f10",      "f1"};
    static const std::array<const char*, 3> kOptionScreens = {"f2", "f3", "f4"};
    static const std::array<const char*, 10> kInOptions = {"up",    "down", "a", "b",    "c",
                                                           "space", "pgdn", "e", "home", "g"};
    Random random(seed);
    KeyScript script;
    const int end = (kRunSeconds - 20) * 1000;
    while (script.time() < end) {
        const std::uint32_t kind = random.below(100);
        if (kind < 50) {
            script.add(random.pick(kCommands), 120 + static_cast<int>(random.below(400)));
        } else if (kind < 62) {
            script.add(std::string("alt+") + static_cast<char>('a' + random.below(26)),
                       150 + static_cast<int>(random.below(300)));
        } else if (kind < 70) {
            script.add(random.pick(kOthers), 150 + static_cast<int>(random.below(300)));
        } else if (kind < 78) {
            // The writer shows its message for half a second; keys typed then would be lost.
            script.add(random.below(2) ? "i" : "I", 800);
        } else if (kind < 88) {
            script.add(random.pick(kTextScreens), 400);
            script.add("space", 500);
        } else {
            script.add(random.pick(kOptionScreens), 400);
            for (std::uint32_t n = random.below(5); n > 0; --n) {
                script.add(random.pick(kInOptions), 150);
            }
            script.add("esc", 500);
        }
    }
    // Last, as whatever screen it opens may keep the keys that follow.
    script.add("c", 500);
    return script.text();
}

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

// 8-bit mono WAV, 11025 Hz: a 330 Hz tone that swells and fades, then a stretch of silence,
// so that both the sound and the idle messages are seen.
std::string tone_wav(int seconds, int silent_seconds) {
    constexpr std::uint32_t kRate = 11025;
    const std::uint32_t samples = kRate * static_cast<std::uint32_t>(seconds + silent_seconds);
    std::string out = "RIFF";
    put_le(out, 36 + samples, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 1, 2);
    put_le(out, 1, 2);
    put_le(out, kRate, 4);
    put_le(out, kRate, 4);
    put_le(out, 1, 2);
    put_le(out, 8, 2);
    out += "data";
    put_le(out, samples, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double loudness = t < seconds ? 0.3 + 0.6 * std::fabs(std::sin(0.7 * t)) : 0.0;
        out += static_cast<char>(128 + std::lround(120 * loudness * std::sin(2 * M_PI * 330 * t)));
    }
    return out;
}

std::vector<std::uint8_t> picture(int pattern) {
    PcxLayout layout;
    layout.x_max = 319;
    layout.y_max = 199;
    std::vector<std::uint8_t> pixels(320 * 200);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>((i % 320) * pattern + (i / 320) * 3);
    }
    std::vector<std::uint8_t> palette(768);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i * (pattern + 1));
    }
    return pcx_file(layout, pcx_encode(pixels), palette);
}

std::string palette_file(int step) {
    std::string text;
    for (int i = 0; i < 256; ++i) {
        text += std::to_string(i * step % 256) + " " + std::to_string(255 - i) + " " +
                std::to_string(i / 2) + "\n";
    }
    return text;
}

// A table that moves every row `rows` rows up (the last rows take row 0).
std::vector<std::uint8_t> table(int rows) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 320 * 204; ++i) {
        const int source = (i + rows * 320) % (320 * 204);
        bytes.push_back(static_cast<std::uint8_t>(source & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(source >> 8));
    }
    return bytes;
}

struct SoakRun {
    int exit_code = -1;
    std::string errors;
    double wall_seconds = 0;
    double cpu_seconds = 0;
    long peak_kilobytes = 0;
};

SoakRun run_soak(const std::filesystem::path& directory, const std::string& arguments) {
    const std::string command = "cd '" + directory.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "
                                "timeout 1500 '" MORVANE_BINARY "' " +
                                arguments + " >stdout.txt 2>stderr.txt";
    SoakRun run;
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    run.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    run.peak_kilobytes = usage.ru_maxrss;
    run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.errors = read_file((directory / "stderr.txt").string());
    return run;
}

TEST(Soak, ThirtyMinutesOfRandomKeysEndCleanly) {
    ScratchDirectory directory;
    directory.write("one.pcx", picture(1));
    directory.write("two.pcx", picture(3));
    directory.write("warm.map", palette_file(1));
    directory.write("cold.map", palette_file(7));
    directory.write("up.tab", table(1));
    directory.write("down.tab", table(203));
    directory.write("tone.wav", tone_wav(600, 120));
    directory.write("msgs.txt", std::string("first\nsecond one\n\nfourth\n"));
    const std::string original_ini = "[general]\nstring_file=msgs.txt\n[startup]\nmintime=100\n";
    directory.write("MORVANE.INI", original_ini);

    const std::string arguments =
        "-L --headless --epoch=7 --quit-after=" + std::to_string(kRunSeconds) +
        " --snap=" + std::to_string(kRunSeconds - 10) +
        " --out=snaps --line=file:tone.wav '--keys=" + key_script(14) + "'";
    const SoakRun run = run_soak(directory.path(), arguments);
    std::printf(
        "soak: %d s of machine time in %.1f s of wall time (%.1f s of CPU), peak "
        "memory %.1f MB\n",
        kRunSeconds, run.wall_seconds, run.cpu_seconds, run.peak_kilobytes / 1024.0);

    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("runtime error"), std::string::npos) << run.errors;
    // The run lasted its full time: the snapshot near the end was taken.
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "snaps" /
                                        ("snap-" + std::to_string(kRunSeconds - 10) + ".png")));

    // The INI file: what it held, then whole records only, at most one per table slot.
    const std::string ini = read_file((directory.path() / "MORVANE.INI").string());
    ASSERT_EQ(ini.substr(0, original_ini.size()), original_ini);
    const std::regex record(
        "\\[oldini\\]\n; Auto Added from Morvane "
        "v5\\.3\noldini=(-?\\d+_){17}\\d+_-?\\d+_-?\\d+\n\n");
    std::string rest = ini.substr(original_ini.size());
    int records = 0;
    std::smatch match;
    while (std::regex_search(rest, match, record, std::regex_constants::match_continuous)) {
        rest = match.suffix();
        ++records;
    }
    EXPECT_EQ(rest, "") << "not a whole record";
    EXPECT_GT(records, 10);
    EXPECT_LE(records, 50);
}

}  // namespace
