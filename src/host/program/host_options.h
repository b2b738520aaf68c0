// The host's own command-line options (--name or --name=value). They are taken out of the
// command line before Morvane's option scanner sees it; Morvane's options and the audio
// files pass unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/program/key_names.h"
#include "host/program/mouse_script.h"
#include "host/recording/encoder_module.h"
#include "pc/machine/machine.h"
#include "pc/sound/sound_blaster.h"
#include "pc/sound/sound_cards.h"

namespace host {

struct SnapTime {
    std::string text;  // as written, names the file snap-<text>.png
    pc::Nanoseconds time = 0;
};

struct HostOptions {
    bool headless = false;
    std::vector<ScriptedKey> keys;
    std::vector<ScriptedMouse> mouse_events;
    bool quit_after_given = false;
    pc::Nanoseconds quit_after = 0;
    std::vector<SnapTime> snaps;
    int snap_width = 0;  // --snap-size; 0: the screen's own size
    int snap_height = 0;
    std::string out_dir = ".";
    std::string screens_dir;  // empty: no screen dumps
    std::string record;       // empty: no video
    int record_width = 640;   // --record-size
    int record_height = 480;
    bool panel = true;        // a frame that is not 4:3 shows the song's panel (--no-panel)
    bool each_track = false;  // a file of its own for every track of the disc
    int track = 0;            // --track: the render plays this track of the disc alone
    bool loudness_given = false;
    double loudness = -14.0;  // --loudness: the sound track's integrated loudness (LUFS)
    int fps = 30;
    bool from_first_picture = false;  // the video begins at the first picture, the song too
    VideoQuality quality = VideoQuality::good;
    bool flash_guard = false;  // the presented picture is kept under the flash limit
    std::string flash_report;  // empty: no per-second flash figures written
    int scale = 0;             // 0: chosen from the desktop size
    bool fullscreen = false;
    std::int64_t epoch = -1;  // -1: host clock
    pc::CpuClass cpu = pc::CpuClass::i486;
    bool vesa = true;
    bool mouse = true;
    bool xms = true;
    std::uint32_t vga_speed = 32'000'000;
    pc::SoundBlasterConfig sound_blaster;
    pc::CardFamily card_family = pc::CardFamily::sound_blaster;  // --card=gus, ...
    std::string line;  // empty: the default for the front end
    std::string mic;
    std::string cd;           // --cd=PATH: directory, playlist, cue sheet or audio file
    bool cdrom = true;        // false: no CD-ROM drive and no CD-ROM extensions
    bool autoplay = true;     // a disc given at start plays from track 1 by itself
    bool auto_level = false;  // the inputs reach the card through an automatic level
    bool list_audio = false;
    bool help = false;
    bool version = false;

    // The desktop entry's start (--from-desktop): the album given, else -L.
    bool from_desktop = false;
    // --out given: F12 saves there too, else in the pictures folder.
    bool out_given = false;
    // A song file on an input plays to the speakers too (false: --no-playback).
    bool playback = true;
};

// Takes the host options out of `args` (args[0] is the program name and is kept).
// Arguments after a bare "--" are passed on untouched, and so is a "--word" naming an
// existing file. On a bad value, or an unknown "--word" (the message then names the
// nearest known option), returns false with a message in `error`.
bool parse_host_options(const std::vector<std::string>& args, HostOptions& options,
                        std::vector<std::string>& rest, std::string& error);

// The --help text: Morvane's own options and the host's.
std::string help_text(const std::string& program);

}  // namespace host
