// Running the CD player and mixer screen in tests: a host that types keys and moves the
// mouse at machine times, and a fixture with a Sound Blaster bound as the audio driver.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine/machine.h"
#include "pc/sound/sound_blaster.h"
#include "support/sound_blaster_fixture.h"

// Events at machine times. Before each key it keeps a copy of the text screen (what the
// user saw when pressing it). Once the script is over it types Esc every second, so a
// screen that is still open ends; past `limit` it throws instead of hanging the test.
class TimedInput : public pc::HostHooks {
  public:
    using Screen = std::array<std::uint8_t, 4000>;
    void key(double seconds, std::uint16_t code);
    void mouse(double seconds, int x, int y, bool down);
    void poll(pc::Machine& machine) override;
    const std::vector<Screen>& screens() const { return screens_; }

  private:
    struct Event {
        pc::Nanoseconds time;
        bool is_key;
        std::uint16_t code;
        int x, y;
        bool down;
    };
    std::vector<Event> events_;
    std::size_t next_ = 0;
    std::vector<Screen> screens_;
    pc::Nanoseconds last_escape_ = 0;
    pc::Nanoseconds limit_ = 120 * pc::kSecond;
};

constexpr std::uint16_t kKeyUp = 0x4800;
constexpr std::uint16_t kKeyDown = 0x5000;
constexpr std::uint16_t kKeyEnterCode = 0x1C0D;
constexpr std::uint16_t kKeyEsc = 0x011B;
constexpr std::uint16_t kKeySpace = 0x3920;
// A character key (scan codes do not matter to the screen).
constexpr std::uint16_t character_key(char c) {
    return static_cast<std::uint16_t>(0x1000 | static_cast<std::uint8_t>(c));
}

class CdScreenTest : public SoundBlasterTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Attaches a card of `model` and binds its driver.
    void bind(pc::SoundBlasterConfig::Model model);
    // Runs the screen with the scripted input.
    void run_screen();
    int level(int channel);
    void set_level(int channel, int value);
    // A cell of a kept screen.
    static std::uint8_t character(const TimedInput::Screen& s, int column, int row) {
        return s[(row * 80 + column) * 2];
    }
    static std::uint8_t attribute(const TimedInput::Screen& s, int column, int row) {
        return s[(row * 80 + column) * 2 + 1];
    }
    static std::string text(const TimedInput::Screen& s, int column, int row, int length);

    TimedInput input;
};
