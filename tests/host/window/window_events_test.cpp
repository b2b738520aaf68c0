// A real SDL window on SDL's display-less driver: events pushed as the desktop would send
// them, and what the machine and the window make of them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/window/window.h"
#include "pc/cd/mscdex.h"
#include "pc/input/keyboard.h"
#include "pc/input/mouse.h"
#include "pc/machine/clock.h"
#include "support/cd_fixture.h"
#include "support/machine_fixture.h"
#include "support/window_fixture.h"

namespace {

class WindowEventsTest : public DummyWindowTest {
  protected:
    void push_button(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = window().id();
        event.button.button = button;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void push_window_event(Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window().id();
        event.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void push_key(SDL_Keycode sym, Uint16 mod) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = window().id();
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Handles the events pushed (poll() itself pumps at most every 16 ms of wall time).
    bool pump() {
        bool close_requested = false;
        window().pump(machine(), close_requested);
        return close_requested;
    }
};

TEST_F(WindowEventsTest, AClickWhosePressAndReleaseArriveTogetherReachesTheDriverAsAPress) {
    // 640x480 window: (320, 240) is the middle of the picture.
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 320, 240);
    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 320, 240);
    pump();
    EXPECT_EQ(machine().mouse().buttons(), 1);
    EXPECT_EQ(machine().mouse().x(), 320);
    EXPECT_EQ(machine().mouse().y(), 100);
    // The window wakes the machine to let it go once the press has lasted long enough.
    const pc::Nanoseconds release = machine().clock().now() + host::MouseButtons::kShortestPress;
    EXPECT_LE(window().deadline(machine()), release);
    advance(host::MouseButtons::kShortestPress / 2);
    pump();
    EXPECT_EQ(machine().mouse().buttons(), 1) << "let go too soon";
    advance(host::MouseButtons::kShortestPress);
    pump();
    EXPECT_EQ(machine().mouse().buttons(), 0);
}

TEST_F(WindowEventsTest, ButtonsComeFromTheirOwnEvents) {
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 0);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0);
    pump();
    EXPECT_EQ(machine().mouse().buttons(), 3);
    advance(host::MouseButtons::kShortestPress);
    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 639, 479);
    pump();
    EXPECT_EQ(machine().mouse().buttons(), 1);  // held long enough: let go at once
    EXPECT_EQ(machine().mouse().x(), 639);
    EXPECT_EQ(machine().mouse().y(), 199);
}

TEST_F(WindowEventsTest, ClosingTakesTheWindowAwayInThePumpThatHearsIt) {
    const pc::Nanoseconds asked = machine().clock().now();
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(pump());
    EXPECT_FALSE(window().is_open());
    EXPECT_EQ(machine().clock().now(), asked);
    // The run goes on without it.
    EXPECT_FALSE(pump());
    EXPECT_EQ(window().deadline(machine()), pc::kNever);
}

TEST_F(WindowEventsTest, TheLargest43PictureFillsAResizedAndAFullScreenWindow) {
    SDL_Window* sdl_window = SDL_GetWindowFromID(window().id());
    ASSERT_NE(sdl_window, nullptr);
    SDL_SetWindowSize(sdl_window, 1500, 400);
    pump();
    const host::PictureBox wide = window().shown_box();
    EXPECT_EQ(wide.width, 533);
    EXPECT_EQ(wide.height, 400);
    EXPECT_EQ(wide.x, 483);
    EXPECT_EQ(wide.y, 0);

    push_key(SDLK_RETURN, KMOD_LALT);
    pump();
    ASSERT_NE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN, 0u);
    SDL_DisplayMode display{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &display), 0) << SDL_GetError();
    const host::PictureBox full = window().shown_box();
    const bool height_bound = display.w * 3 >= display.h * 4;
    EXPECT_EQ(full.height, height_bound ? display.h : display.w * 3 / 4);
    EXPECT_EQ(full.width, height_bound ? display.h * 4 / 3 : display.w);
    EXPECT_FALSE(machine().keyboard().has_key()) << "Alt+Enter is the window's own key";
}

// Ctrl+E twice: a disc that played by itself when given at start plays again from track 1
// once it is put back; one that waited for the user (--no-autoplay) waits again.
TEST_F(WindowEventsTest, ADiscPutBackPlaysAsOneGivenAtStart) {
    FakeDisc disc({75 * 60, 75 * 60});
    pc::CdDrive& drive = pc::attach_cd_drive(machine());
    drive.insert(&disc);
    for (const bool autoplay : {true, false}) {
        drive.set_autoplay(autoplay);
        push_key(SDLK_e, KMOD_LCTRL);
        pump();
        ASSERT_FALSE(drive.has_disc());
        advance(pc::kMillisecond);
        push_key(SDLK_e, KMOD_LCTRL);
        pump();
        ASSERT_TRUE(drive.has_disc());
        EXPECT_EQ(drive.audio() == pc::CdDrive::Audio::playing, autoplay) << autoplay;
        EXPECT_EQ(window().take_notice(),
                  autoplay ? "CD put back, playing track 1 (Ctrl+E)" : "CD put back (Ctrl+E)");
        EXPECT_FALSE(machine().keyboard().has_key()) << "Ctrl+E is the window's own key";
    }
}

}  // namespace
