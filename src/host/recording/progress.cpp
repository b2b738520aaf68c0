/*
 * Formats and draws one status line on standard error that overwrites itself, at most four times a
 * second, with the speed given as machine seconds rendered per wall second since enable.
 */
#include "host/recording/progress.h"

#include <cstdio>

namespace host {
namespace {

std::string clock_text(pc::Nanoseconds time) {
    // Whole seconds only; fractions are dropped.
    const auto seconds = time / pc::kSecond;
    char text[32];
    // Hours appear only from one hour up: 3725 s gives 1:02:05 and 83 s gives 1:23.
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                      static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned long long>(seconds / 60 % 60),
                      static_cast<unsigned long long>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu",
                      static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
    }
    return text;
}

}  // namespace

std::string progress_text(pc::Nanoseconds rendered, pc::Nanoseconds total, double speed) {
    std::string text = "Rendered " + clock_text(rendered);
    if (total > 0) {
        text += " of " + clock_text(total);
    }
    if (speed >= 0.0) {
        char figure[32];
        std::snprintf(figure, sizeof figure, " (%.1fx real time)", speed);
        text += figure;
    }
    return text;
}

void ProgressLine::enable(bool on) {
    enabled_ = on;
    // Restarts the wall clock that the speed is measured from.
    start_ = last_ = std::chrono::steady_clock::now();
}

void ProgressLine::update(pc::Nanoseconds rendered, pc::Nanoseconds total) {
    if (!enabled_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // An update within 250 ms of the last drawing is dropped; the first update after enable also
    // has to wait 250 ms.
    if (now - last_ < std::chrono::milliseconds(250)) {
        return;
    }
    last_ = now;
    const double wall = std::chrono::duration<double>(now - start_).count();
    // Example: 10 s of machine time after 2.5 s of wall time shows 4.0x.
    const double speed = wall > 0.0 ? static_cast<double>(rendered) / 1e9 / wall : -1.0;
    // Carriage return and erase-to-end-of-line: the line is redrawn in place.
    std::fprintf(stderr, "\r%s\033[K", progress_text(rendered, total, speed).c_str());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::finish() {
    // The newline is written only when a line was drawn.
    if (shown_) {
        std::fputc('\n', stderr);
        shown_ = false;
    }
}

}  // namespace host
