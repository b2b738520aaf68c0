// The scripted mouse of --mouse=: entries, clicks, order, and refused entries.
#include "host/program/mouse_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/program/host_options.h"

namespace {

using Action = host::ScriptedMouse::Action;

// Each entry is T:X,Y with an optional action, and an entry without one becomes a move. A click
// becomes two events: a press at T and a release 50 ms later, so 1.5 s gives a press at 1500 ms
// and a release at 1550 ms. Events come out sorted by time, whatever the input order.
TEST(MouseScript, EntriesBecomeEventsInTimeOrder) {
    std::vector<host::ScriptedMouse> events;
    std::string error;
    ASSERT_TRUE(host::parse_mouse_script("3:639,199,release,1.5:100,60,click,2:8,8,press,0.5:1,2",
                                         events, error))
        << error;
    const struct {
        pc::Nanoseconds time;
        int x, y;
        Action action;
    } expected[] = {
        {500 * pc::kMillisecond, 1, 2, Action::move},
        {1500 * pc::kMillisecond, 100, 60, Action::press},
        {1550 * pc::kMillisecond, 100, 60, Action::release},
        {2 * pc::kSecond, 8, 8, Action::press},
        {3 * pc::kSecond, 639, 199, Action::release},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].time, expected[i].time) << i;
        EXPECT_EQ(events[i].x, expected[i].x) << i;
        EXPECT_EQ(events[i].y, expected[i].y) << i;
        EXPECT_EQ(events[i].action, expected[i].action) << i;
    }
}

// Positions must lie below 640 across and below 200 down, since 639,199 is accepted. An empty
// action between two commas counts as an unknown action.
TEST(MouseScript, BadEntriesAreRefusedWithAMessage) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"1:640,10", "bad position"},
        {"1:10,200,press", "bad position"},
        {"1:-1,10", "bad position"},
        {"x:10,10", "bad time"},
        {"1:10", "is not T:X,Y"},
        {"1:10,10,hold", "unknown mouse action"},
        {"10,10", "is not T:X,Y"},
        {"", "is not T:X,Y"},
        {"1:10,10,,2:3,3", "unknown mouse action"},
    };
    for (const auto& c : cases) {
        std::vector<host::ScriptedMouse> events;
        std::string error;
        EXPECT_FALSE(host::parse_mouse_script(c.text, events, error)) << c.text;
        // Only a fragment of the message is required, so its wording can change around that
        // fragment.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
}

TEST(MouseScript, IsAHostOptionListedInTheHelp) {
    host::HostOptions options;
    std::vector<std::string> rest;
    std::string error;
    // --mouse fills mouse_events and --no-mouse clears mouse separately; neither undoes the other.
    // The one click gives two events.
    ASSERT_TRUE(host::parse_host_options({"morvane", "--mouse=1:8,8,click", "--no-mouse", "-D"},
                                         options, rest, error));
    EXPECT_EQ(options.mouse_events.size(), 2u);
    EXPECT_FALSE(options.mouse);
    EXPECT_EQ(rest, (std::vector<std::string>{"morvane", "-D"}));
    // A bad script makes parse_host_options fail with the message prefixed by "--mouse:".
    EXPECT_FALSE(host::parse_host_options({"morvane", "--mouse=1:8"}, options, rest, error));
    EXPECT_NE(error.find("--mouse:"), std::string::npos);
    EXPECT_NE(host::help_text("morvane").find("--mouse=T:X,Y"), std::string::npos);
}

}  // namespace
