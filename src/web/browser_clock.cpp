#include "web/browser_clock.h"

#include <emscripten.h>

namespace web {

BrowserClock::BrowserClock() : start_ms_(emscripten_get_now()) {}

pc::Nanoseconds BrowserClock::now() const {
    return static_cast<pc::Nanoseconds>((emscripten_get_now() - start_ms_) * 1e6);
}

void BrowserClock::wait_until(pc::Nanoseconds when) {
    const pc::Nanoseconds start = now();
    // A wait shorter than a millisecond still yields: the browser's timers resume it in
    // about a millisecond, which is within what the program allows itself to oversleep.
    const pc::Nanoseconds left = when > start ? when - start : 0;
    emscripten_sleep(static_cast<unsigned int>(left / pc::kMillisecond));
    last_yield_ = now();
}

void BrowserClock::yield_if_busy(pc::Nanoseconds longest) {
    if (now() - last_yield_ >= longest) {
        emscripten_sleep(0);
        last_yield_ = now();
    }
}

}  // namespace web
