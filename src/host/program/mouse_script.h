// Scripted mouse input for runs without a window: pointer moves and left-button presses at
// virtual times, in the mouse driver's 640x200 coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/types.h"

namespace host {

struct ScriptedMouse {
    enum class Action : std::uint8_t { move, press, release };
    pc::Nanoseconds time = 0;
    int x = 0;
    int y = 0;
    Action action = Action::move;
};

// The time a scripted click holds the button down.
constexpr pc::Nanoseconds kScriptedClickHold = 50 * pc::kMillisecond;

// "1.5:100,60,click,2:8,8,press,2.5:8,8,release,3:320,100" -> events in time order (stable):
// each entry is T:X,Y with an optional action move (the default), press, release or click
// (a press and, 50 ms later, a release). X is 0..639 and Y 0..199. On failure returns
// false and describes the bad entry in `error`.
bool parse_mouse_script(std::string_view text, std::vector<ScriptedMouse>& events,
                        std::string& error);

}  // namespace host
