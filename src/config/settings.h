// The one record of every configurable value, read directly by all modules.
#pragma once

#include <cstdint>

constexpr std::int16_t ini_version = 530;
constexpr int kPathLength = 255;  // 254 characters and the terminator

struct Settings {
    std::int16_t debug = 0;
    std::int16_t refresh = 0;
    std::int16_t audio_port = 0;
    std::int16_t audio_irq = 0;
    std::int16_t audio_dma = 0;
    std::int16_t audio_dma16 = 0;
    std::int16_t soundcard = -1;  // -1 auto, 0 sbpro, 1 gus, 2 oldsb, 3 pas
    std::int16_t source = 0;      // 0 cd, 1 line, 2 mic
    std::int16_t personal = 2;    // 0 never, 1 always, 2 random
    std::int16_t audiowait = 1;
    std::int16_t stereo = 1;
    std::int16_t vesa = 1;
    std::int16_t pcx = 1;
    std::int16_t pause = 0;
    std::int16_t locked = 0;
    char string_file[kPathLength] = {};
    char table_file[kPathLength] = {};
    std::int16_t stop_cd = 0;
    std::int16_t fft = 1;
    std::int16_t fft_active = 0;
    std::int16_t translate = 0;
    std::int16_t cpu_check = 1;
    std::int16_t internal_pal = 1;
    std::int16_t external_pal = 1;
    std::int16_t input_vol = -1;
    std::uint16_t vu_rate = 11000;
    std::int16_t wave = 0;
    std::int16_t current_wave = 0;
    std::int16_t palette = 0;
    std::int16_t flame = 0;
    std::int16_t display = 0;
    std::int16_t mintime = 200;
    std::int16_t randtime = 750;
    std::int16_t quiet = 1;
    std::int16_t beatframes = 16;
    std::int16_t beatlevel = 220;
    std::int16_t cdtrack = -1;
    std::int16_t silence_level = 4;
    std::int16_t palette_table = 0;
    std::int16_t m_key_mode = 0;
    std::uint16_t sample_rate = 44100;
};

extern Settings settings;

// Back to the built-in defaults (tests start clean).
void reset_settings();
