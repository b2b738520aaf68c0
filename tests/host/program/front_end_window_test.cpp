// The front end with a real window (SDL's display-less driver): what the title says, where
// F12 saves, and how closing the window ends the run.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/program/front_end.h"
#include "host/window/window.h"
#include "pc/input/keyboard.h"
#include "pc/machine/clock.h"
#include "pc/video/vga.h"
#include "support/temp_directory.h"
#include "support/window_fixture.h"

namespace {

// Starting the front end moves the fixture's window into it, so the SDL id is saved first to find
// the window afterwards.
class FrontEndWindowTest : public DummyWindowTest {
  protected:
    void start(const host::HostOptions& options) {
        window_id_ = window_->id();
        front_end_ = std::make_unique<host::FrontEnd>(options, std::move(window_));
        std::string error;
        ASSERT_TRUE(front_end_->start(error)) << error;
        machine().set_host(front_end_.get());
    }
    void TearDown() override {
        machine().set_host(nullptr);
        front_end_.reset();
        DummyWindowTest::TearDown();
    }
    std::string title() const {
        SDL_Window* window = SDL_GetWindowFromID(window_id_);
        // SDL no longer knowing the id means the window has been destroyed.
        return window != nullptr ? SDL_GetWindowTitle(window) : "(closed)";
    }
    void push(const SDL_Event& event) {
        // SDL_PushEvent returns 1 when the event is queued; the next poll consumes it.
        ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&event)), 1);
    }

    std::unique_ptr<host::FrontEnd> front_end_;
    std::uint32_t window_id_ = 0;
    TempDirectory dir_;
};

TEST_F(FrontEndWindowTest, TheTitleNamesTheWindowsOwnKeysAtFirst) {
    start({});
    // The title is set during poll.
    front_end_->poll(machine());
    EXPECT_EQ(title(), "Morvane - keys: F12 screenshot; Alt+Enter full screen");
}

TEST_F(FrontEndWindowTest, F12SavesInThePicturesFolderAndTheTitleShowsTheFullPath) {
    const std::filesystem::path pictures = dir_.path() / "Bilder";
    std::filesystem::create_directory(pictures);
    // Points the pictures-folder lookup at the temporary directory; it is unset right after the
    // poll so later tests are unaffected.
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    start({});
    machine().vga().set_mode(0x13);
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = window_id_;
    event.key.keysym.sym = SDLK_F12;
    push(event);
    front_end_->poll(machine());
    unsetenv("XDG_PICTURES_DIR");
    std::string saved;
    // The folder starts empty, so the only entry found is the saved screenshot.
    for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
        saved = entry.path().string();
    }
    ASSERT_FALSE(saved.empty()) << "nothing saved in " << pictures;
    EXPECT_EQ(title(), "Morvane - screenshot saved as " + saved + " (F12)");
}

TEST_F(FrontEndWindowTest, ClosingTakesTheWindowAwayAtOnceAndTheRunEndsInOrder) {
    // Moves the clock off zero so that the unchanged-time check below means something.
    advance(pc::kSecond);  // a while into the run
    start({});
    const pc::Nanoseconds asked = machine().clock().now();
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window_id_;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    push(event);
    front_end_->poll(machine());
    // Gone in the same poll, at the same machine time; the orderly end (Esc) has begun.
    EXPECT_EQ(machine().clock().now(), asked);
    // The window is destroyed in the same poll, while the queued Escape lets the program end in
    // its own way.
    EXPECT_EQ(SDL_GetWindowFromID(window_id_), nullptr);
    ASSERT_TRUE(machine().keyboard().has_key());
    EXPECT_EQ(machine().keyboard().pop(), host::kKeyEscape);
}

}  // namespace
