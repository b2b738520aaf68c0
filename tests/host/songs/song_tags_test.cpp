#include "host/songs/song_tags.h"

#include <gtest/gtest.h>

#include <string>

#include "host/recording/png_writer.h"
#include "host/songs/cp437_text.h"
#include "support/run_morvane.h"
#include "support/temp_directory.h"
#include "support/wav_fixture.h"

namespace {

// Code page 437 keeps its own letters, transliterates others and counts what it cannot
// show at all.
TEST(Cp437Text, TransliteratesAndCountsWhatItCannotShow) {
    const struct {
        const char* utf8;
        const char* cp437;
        int unshown;
    } kCases[] = {
        {"Plain ASCII 123", "Plain ASCII 123", 0},
        {"Caf\xC3\xA9 \xC3\x86on", "Caf\x82 \x92on", 0},  // é and Æ are in the page
        {"Dvo\xC5\x99\xC3\xA1k", "Dvor\xA0k", 0},         // ř has a likeness
        {"\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\x93 x", "\"Hi\" - x", 0},  // quotes, dash
        {"\xD0\x9C\xD0\xB8\xD1\x80", "Mir", 0},                          // Cyrillic
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "L\xA2"
         "dz",
         0},                                    // Lodz with marks
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "??", 2},  // no likeness
        {"bad \xFF byte", "bad ? byte", 1},     // invalid UTF-8
        {"tab\there", "tab here", 0},
    };
    for (const auto& test : kCases) {
        int unshown = -1;
        EXPECT_EQ(host::utf8_to_cp437(test.utf8, unshown), test.cp437) << test.utf8;
        EXPECT_EQ(unshown, test.unshown) << test.utf8;
    }
}

host::Picture solid(int width, int height) {
    host::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(static_cast<std::size_t>(width) * height * 3, 200);
    return picture;
}

// Tags and the embedded cover of a FLAC file; the folder's cover.png for a WAV without
// either, whose title is its file name.
TEST(SongTags, TagsAndCoversComeFromTheFileOrItsFolder) {
    TempDirectory directory;
    const std::string dir = directory.str();
    std::string error;
    directory.write("art/notes.txt", "the cover");
    ASSERT_TRUE(host::write_png(dir + "/art/front.png", solid(40, 30), error)) << error;
    ASSERT_EQ(run_shell("ffmpeg -v error -y -f lavfi -i sine=duration=1 -i '" + dir +
                        "/art/front.png' -map 0 -map 1 -c:v png -disposition:v attached_pic "
                        "-metadata title='Night Drive' -metadata artist=Band -metadata "
                        "album='Long Way' '" +
                        dir + "/tagged.flac'")
                  .exit_code,
              0);
    const host::SongDetails tagged = host::read_song_details(dir + "/tagged.flac");
    EXPECT_EQ(tagged.title, "Night Drive");
    EXPECT_EQ(tagged.name, "Night Drive");
    EXPECT_EQ(tagged.artist, "Band");
    EXPECT_EQ(tagged.album, "Long Way");
    EXPECT_EQ(tagged.cover.width, 40);
    EXPECT_EQ(tagged.cover.height, 30);

    directory.write("plain/my song.wav", tone_wav(44100, 1, 0.5, 440.0));
    const host::SongDetails plain = host::read_song_details(dir + "/plain/my song.wav");
    EXPECT_EQ(plain.title, "my song");
    EXPECT_TRUE(plain.artist.empty());
    EXPECT_TRUE(plain.cover.rgb.empty());
    ASSERT_TRUE(host::write_png(dir + "/plain/Cover.PNG", solid(16, 16), error)) << error;
    EXPECT_EQ(host::read_song_details(dir + "/plain/my song.wav").cover.width, 16);
}

}  // namespace
