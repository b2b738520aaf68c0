// The page's keyboard and mouse: keys become BIOS codes as in the window (Alt+Enter full
// screen, Ctrl+E the drive's eject button); the pointer on the canvas drives the mouse.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "pc/cd/cd_drive.h"
#include "pc/input/keyboard.h"
#include "pc/input/mouse.h"
#include "web/page_keys.h"
#include "web/page_session.h"

namespace web {
namespace {

constexpr const char* kCanvas = "#screen";

void toggle_eject(pc::CdDrive& drive) {
    if (drive.has_disc()) {
        drive.eject();
    } else {
        drive.load();
    }
}

EM_BOOL on_key_down(int /*type*/, const EmscriptenKeyboardEvent* event, void* /*data*/) {
    PageSession* s = page_session();
    if (s == nullptr) {
        return EM_FALSE;
    }
    const PageKey key{event->key, event->code, event->shiftKey != 0, event->ctrlKey != 0,
                      event->altKey != 0};
    if (key.alt && key.key == "Enter") {
        EM_ASM({ Module.toggleFullscreen(); });
        return EM_TRUE;
    }
    if (key.ctrl && !key.alt && key.code == "KeyE" && s->machine->cd_drive() != nullptr) {
        toggle_eject(*s->machine->cd_drive());
        return EM_TRUE;
    }
    const auto code = bios_key_for(key);
    if (!code) {
        return EM_FALSE;
    }
    s->machine->keyboard().push(static_cast<std::uint8_t>(*code >> 8),
                                static_cast<std::uint8_t>(*code & 0xFF));
    return EM_TRUE;  // the browser's own use of the key (help, find, focus) is not wanted
}

EM_BOOL on_mouse(int /*type*/, const EmscriptenMouseEvent* event, void* /*data*/) {
    PageSession* s = page_session();
    double width = 0, height = 0;
    if (s == nullptr ||
        emscripten_get_element_css_size(kCanvas, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS ||
        width <= 0 || height <= 0) {
        return EM_FALSE;
    }
    // The driver's grid is 640x200 whatever the mode.
    const auto x = static_cast<int>(static_cast<double>(event->targetX) * 640 / width);
    const auto y = static_cast<int>(static_cast<double>(event->targetY) * 200 / height);
    s->machine->mouse().set_position(x, y);
    std::uint16_t buttons = 0;
    if (event->buttons & 1)
        buttons |= 1;  // left
    if (event->buttons & 2)
        buttons |= 2;  // right
    if (event->buttons & 4)
        buttons |= 4;  // middle
    s->host->set_mouse_buttons(*s->machine, buttons);
    return EM_FALSE;
}

}  // namespace

void listen_to_keys_and_mouse() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_key_down);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_FALSE, on_mouse);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, on_mouse);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, on_mouse);
}

}  // namespace web
