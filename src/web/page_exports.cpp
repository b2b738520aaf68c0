// The calls the page's script makes into the program: pictures out, sound and discs in.
// They run between Morvane's waits, never inside them.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/cd/cd_drive.h"
#include "pc/input/keyboard.h"
#include "web/page_session.h"

namespace web {
namespace {

PageSession* session_ = nullptr;
std::vector<float> speaker_block;

}  // namespace

PageSession* page_session() {
    return session_;
}

void set_page_session(PageSession* session) {
    session_ = session;
}

}  // namespace web

extern "C" {

// 1 when a new picture is in morvane_pixels() (RGBA, morvane_width() x morvane_height()).
EMSCRIPTEN_KEEPALIVE int morvane_draw() {
    web::PageSession* s = web::page_session();
    return s != nullptr && s->host->draw(*s->machine) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* morvane_pixels() {
    return web::page_session()->host->pixels();
}
EMSCRIPTEN_KEEPALIVE int morvane_width() {
    return web::page_session()->host->width();
}
EMSCRIPTEN_KEEPALIVE int morvane_height() {
    return web::page_session()->host->height();
}

// A song for the line input: room for its 16-bit stereo frames at `rate` Hz (null when the
// memory cannot be had), then start it.
EMSCRIPTEN_KEEPALIVE std::int16_t* morvane_song_prepare(std::size_t frames, std::uint32_t rate) {
    web::PageSession* s = web::page_session();
    return s != nullptr ? s->song->prepare(frames, rate) : nullptr;
}
EMSCRIPTEN_KEEPALIVE void morvane_song_start() {
    web::PageSession* s = web::page_session();
    s->song->start(false);
    s->machine->analogue_inputs().line = s->song;
}

// Morvane's own tune on the line input, over and over.
EMSCRIPTEN_KEEPALIVE void morvane_demo_start(std::uint32_t rate) {
    web::PageSession* s = web::page_session();
    s->song->prepare_demo(rate);
    s->song->start(true);
    s->machine->analogue_inputs().line = s->song;
}

// Frames the card has read from songs so far, and the rate it last read them at.
EMSCRIPTEN_KEEPALIVE double morvane_song_card_frames() {
    web::PageSession* s = web::page_session();
    return s != nullptr ? s->song->card_frames() : 0.0;
}
EMSCRIPTEN_KEEPALIVE std::uint32_t morvane_song_card_rate() {
    web::PageSession* s = web::page_session();
    return s != nullptr ? s->song->card_rate() : 0;
}

// A key as the BIOS gives it (scan code * 256 + character), for the page's buttons.
EMSCRIPTEN_KEEPALIVE void morvane_press_key(std::uint32_t code) {
    if (web::PageSession* s = web::page_session()) {
        s->machine->keyboard().push(static_cast<std::uint8_t>(code >> 8),
                                    static_cast<std::uint8_t>(code & 0xFF));
    }
}

EMSCRIPTEN_KEEPALIVE void morvane_song_stop() {
    if (web::PageSession* s = web::page_session()) {
        s->song->stop();
    }
}

// Live sound (the microphone) for the line input, a block at a time.
EMSCRIPTEN_KEEPALIVE float* morvane_live_prepare(std::size_t frames) {
    web::PageSession* s = web::page_session();
    return s != nullptr ? s->live->prepare(frames) : nullptr;
}
EMSCRIPTEN_KEEPALIVE void morvane_live_push(std::size_t frames, std::uint32_t rate) {
    web::PageSession* s = web::page_session();
    s->live->push(frames, rate);
    if (s->machine->analogue_inputs().line != s->live) {
        s->song->stop();
        s->machine->analogue_inputs().line = s->live;
    }
}

// A disc: room for each track's 44,100 Hz 16-bit stereo frames in turn (null past 99
// tracks), then put it in the drive in place of the disc there.
EMSCRIPTEN_KEEPALIVE std::int16_t* morvane_disc_prepare(std::size_t frames) {
    web::PageSession* s = web::page_session();
    if (s == nullptr) {
        return nullptr;
    }
    if (!s->coming_disc) {
        // The disc in the drive goes out first: its memory is the new one's.
        if (s->disc && s->machine->cd_drive() != nullptr) {
            s->machine->cd_drive()->insert(nullptr);
        }
        s->disc.reset();
        s->coming_disc = std::make_unique<web::PageDisc>();
    }
    return s->coming_disc->add_track(frames);
}
EMSCRIPTEN_KEEPALIVE int morvane_disc_insert() {
    web::PageSession* s = web::page_session();
    pc::CdDrive* drive = s->machine->cd_drive();
    if (drive == nullptr || !s->coming_disc || s->coming_disc->track_count() == 0) {
        return 0;
    }
    s->disc = std::move(s->coming_disc);
    drive->insert(s->disc.get());
    drive->set_autoplay(true);
    return s->disc->track_count();
}

// What the speakers play next: `frames` stereo frames at `rate` Hz, the drive's audio and the
// song on the line input (silence where neither gave any).
EMSCRIPTEN_KEEPALIVE const float* morvane_speakers(std::size_t frames, std::uint32_t rate) {
    web::PageSession* s = web::page_session();
    web::speaker_block.resize(frames * 2);
    if (s != nullptr) {
        s->cd_audio->take_for_speakers(web::speaker_block.data(), frames);
        s->song->mix_for_speakers(web::speaker_block.data(), frames, rate);
    }
    return web::speaker_block.data();
}

}  // extern "C"
