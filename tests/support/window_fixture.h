// A window on SDL's display-less driver, for tests that push SDL events as a desktop
// would and look at what the window and the machine make of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/window/window.h"
#include "pc/machine/clock.h"
#include "support/machine_fixture.h"

class DummyWindowTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        window_ = open_window();
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        window_.reset();
        unsetenv("SDL_VIDEODRIVER");
        MachineTest::TearDown();
    }
    // A 640x480 window.
    static std::unique_ptr<host::Window> open_window() {
        std::string error;
        auto window = host::Window::create(1, false, error);
        EXPECT_NE(window, nullptr) << error;
        return window;
    }
    host::Window& window() { return *window_; }
    // Lets `time` of machine time pass.
    void advance(pc::Nanoseconds time) {
        const pc::Nanoseconds until = machine().clock().now() + time;
        while (machine().clock().now() < until) {
            machine().idle(until - machine().clock().now());
        }
    }

    std::unique_ptr<host::Window> window_;
};
