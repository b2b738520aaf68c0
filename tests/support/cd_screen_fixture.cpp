/*
 * Replays scripted input into the machine and drives the CD player and mixer screen. The machine
 * calls TimedInput::poll as a host hook. Each poll releases every event that is due: a key first
 * snapshots text memory and then queues its scan code and character, while a mouse event sets the
 * position and buttons. Once the script is over it types Esc every second, and it throws when the
 * time limit is passed. CdScreenTest installs this input in SetUp and binds an attached Sound
 * Blaster as the audio driver.
 */
#include "support/cd_screen_fixture.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "audio/audio.h"
#include "cd/cd_audio.h"
#include "cd/cd_screen.h"
#include "core/state.h"
#include "pc/machine/clock.h"
#include "pc/input/keyboard.h"
#include "pc/input/mouse.h"
#include "pc/video/vga.h"

namespace {

pc::Nanoseconds at_seconds(double seconds) {
    return static_cast<pc::Nanoseconds>(seconds * 1e9);
}

}  // namespace

void TimedInput::key(double seconds, std::uint16_t code) {
    events_.push_back({at_seconds(seconds), true, code, 0, 0, false});
}

void TimedInput::mouse(double seconds, int x, int y, bool down) {
    events_.push_back({at_seconds(seconds), false, 0, x, y, down});
}

void TimedInput::poll(pc::Machine& machine) {
    const pc::Nanoseconds now = machine.clock().now();
    if (now > limit_) {
        throw std::runtime_error("the screen is still running after the time limit");
    }
    // next_ only moves forward while the front event is due, so events must be added in time
    // order; an earlier event added later would wait behind it.
    while (next_ < events_.size() && events_[next_].time <= now) {
        const Event& event = events_[next_++];
        if (event.is_key) {
            Screen screen;
            std::memcpy(screen.data(), machine.vga().text_memory(), screen.size());
            screens_.push_back(screen);
            // The high byte is the scan code and the low byte the character, so kKeyEsc 0x011B
            // becomes scan 0x01 with character 27.
            machine.keyboard().push(static_cast<std::uint8_t>(event.code >> 8),
                                    static_cast<std::uint8_t>(event.code & 0xFF));
        } else {
            machine.mouse().set_position(event.x, event.y);
            machine.mouse().set_buttons(event.down ? 1 : 0);
        }
    }
    // For example, with the last event at 3 s, the script counts as over from 4 s on. An empty
    // script counts as over at once.
    const bool script_over =
        next_ == events_.size() && (events_.empty() || now >= events_.back().time + pc::kSecond);
    // Esc goes in only in text mode, at most once a second, and only when no key is already
    // queued, so keys do not pile up.
    if (script_over && machine.vga().mode() == pc::Vga::Mode::text &&
        now - last_escape_ >= pc::kSecond && !machine.keyboard().has_key()) {
        last_escape_ = now;
        machine.keyboard().push(0x01, 27);
    }
}

void CdScreenTest::SetUp() {
    SoundBlasterTest::SetUp();
    reset_cd_audio();
    reset_cd_screen();
    // The input is installed in SetUp, so every run_screen uses the scripted events; TearDown
    // removes it before resetting the CD state.
    machine().set_host(&input);
}

void CdScreenTest::TearDown() {
    machine().set_host(nullptr);
    reset_cd_screen();
    reset_cd_audio();
    SoundBlasterTest::TearDown();
}

void CdScreenTest::bind(pc::SoundBlasterConfig::Model model) {
    attach(model);
    ASSERT_EQ(sbpro_init(), 0);
}

void CdScreenTest::run_screen() {
    cd_mixer_screen();
}

int CdScreenTest::level(int channel) {
    return audio_driver.get_level(channel);
}

void CdScreenTest::set_level(int channel, int value) {
    audio_driver.set_level(channel, value);
}

std::string CdScreenTest::text(const TimedInput::Screen& s, int column, int row, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        out += static_cast<char>(character(s, column + i, row));
    }
    return out;
}
