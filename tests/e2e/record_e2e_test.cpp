// End-to-end renders to compressed video: the picture and the sound the card sampled from a
// tone file, checked with ffprobe.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_morvane.h"
#include "support/temp_directory.h"
#include "support/wav_fixture.h"

namespace {

// A 16-bit mono WAV of a 330 Hz tone at 22050 Hz.
std::string tone_wav(double seconds) {
    // Forwards to the fixture at 22050 Hz, one channel, with amplitude 20000/32767, about 0.61 of
    // full scale.
    return ::tone_wav(22050, 1, seconds, 330.0, 20000.0 / 32767.0);
}

// Holds one stream's fields exactly as ffprobe printed them.
struct Stream {
    std::map<std::string, std::string> fields;
    // Returns -1 for a key ffprobe did not print. atof turns non-numeric text into 0.
    double number(const std::string& key) const {
        const auto it = fields.find(key);
        return it == fields.end() ? -1.0 : std::atof(it->second.c_str());
    }
};

// The streams of a media file as ffprobe sees them (duration counted from the packets).
std::vector<Stream> probe(const std::string& path) {
    // The flat writer with s=_ yields keys such as streams_stream_0_width. 2>&1 sends errors into
    // the pipe as well, where they fail to parse and are skipped.
    const std::string command =
        "ffprobe -v error -count_packets -show_entries "
        "stream=codec_type,codec_name,width,height,r_frame_rate,duration,sample_rate "
        "-of flat=s=_ '" +
        path + "' 2>&1";
    std::vector<Stream> streams;
    FILE* pipe = popen(command.c_str(), "r");
    // If popen fails, the result is an empty list, which the callers' stream-count assertions then
    // reject.
    if (pipe == nullptr) {
        return streams;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        // streams_stream_0_codec_type="video" or streams_stream_0_width=1280
        unsigned index = 0;
        char key[128] = {}, value[256] = {};
        // The widths 127 and 255 leave room for the terminators. [a-z_] stops the key at '='.
        if (std::sscanf(line, "streams_stream_%u_%127[a-z_]=%255[^\n]", &index, key, value) == 3) {
            std::string text = value;
            // Strips the quotes the flat writer puts around string values, so "video" becomes
            // video.
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
                text = text.substr(1, text.size() - 2);
            }
            // Grows the list to fit the index, so an entry for stream 1 can arrive before any for
            // stream 0.
            if (streams.size() <= index) {
                streams.resize(index + 1);
            }
            streams[index].fields[key] = text;
        }
    }
    pclose(pipe);
    return streams;
}

TEST(RecordEndToEnd, ASongBecomesAnMp4WithItsSoundInStepAndRendersRepeat) {
    TempDirectory directory;
    // Each run works in its own subdirectory and reads tone.wav from there, so each needs its own
    // copy.
    directory.write("a/tone.wav", tone_wav(5));
    directory.write("b/tone.wav", tone_wav(5));
    // No --quit-after: the render ends with the song.
    const std::string arguments =
        "-L --headless --epoch=5 --line=file:tone.wav --record=out.mp4 --record-size=960x720 "
        "--fps=25";
    const RunResult first = run_morvane(directory.str() + "/a", arguments);
    const RunResult second = run_morvane(directory.str() + "/b", arguments);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    ASSERT_EQ(second.exit_code, 0);
    const std::string video = directory.read("a/out.mp4");
    ASSERT_GT(video.size(), 10000u);
    EXPECT_TRUE(video == directory.read("b/out.mp4")) << "two renders with the same options differ";

    const std::vector<Stream> streams = probe(directory.str() + "/a/out.mp4");
    ASSERT_EQ(streams.size(), 2u);
    const Stream& picture = streams[0];
    const Stream& sound = streams[1];
    EXPECT_EQ(picture.fields.at("codec_type"), "video");
    EXPECT_EQ(picture.fields.at("codec_name"), "h264");
    EXPECT_EQ(picture.number("width"), 960);
    EXPECT_EQ(picture.number("height"), 720);
    // The frame rate is compared as text, the rational 25/1 that ffprobe prints.
    EXPECT_EQ(picture.fields.at("r_frame_rate"), "25/1");
    EXPECT_EQ(sound.fields.at("codec_type"), "audio");
    EXPECT_EQ(sound.fields.at("codec_name"), "aac");
    // The song plays from where the card starts sampling, after the start-up screen.
    const double length = picture.number("duration");
    // The video's length is the 5 s song plus the start-up screen, so it must fall between 5 and 9
    // s.
    EXPECT_GT(length, 5.0);
    EXPECT_LT(length, 9.0);
    // Sound and picture must end within one frame of each other, 1/25 = 0.04 s.
    EXPECT_NEAR(sound.number("duration"), length, 1.0 / 25);
}

TEST(RecordEndToEnd, EachContainerGetsItsCodecs) {
    const struct {
        const char* file;
        const char* video;
        const char* audio;
    } kCases[] = {{"out.mkv", "h264", "opus"}, {"out.webm", "vp9", "opus"}};
    TempDirectory directory;
    // Both cases share one directory; their different file names keep them apart.
    for (const auto& c : kCases) {
        const RunResult run = run_morvane(
            directory.str(), std::string("-D --headless --quit-after=2 --record-size=320x240 "
                                         "--record=") +
                                 c.file);
        ASSERT_EQ(run.exit_code, 0) << c.file;
        const std::vector<Stream> streams = probe(directory.str() + "/" + c.file);
        ASSERT_EQ(streams.size(), 2u) << c.file;
        EXPECT_EQ(streams[0].fields.at("codec_name"), c.video);
        EXPECT_EQ(streams[0].number("width"), 320);
        EXPECT_EQ(streams[1].fields.at("codec_name"), c.audio);
    }
}

}  // namespace
