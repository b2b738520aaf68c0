// The flash check's figures in words (the line a render ends with) and as JSON
// (--flash-report).
#pragma once

#include <cstdint>
#include <string>

#include "host/picture/flash_analyser.h"

namespace host {

struct FlashSummary {
    std::size_t seconds = 0;
    std::size_t failing_seconds = 0;
    double most_flashes = 0;  // general flashes in a one-second period (half: one change)
    double most_red_flashes = 0;
    pc::Nanoseconds first_failure = pc::kNever;
    bool passes() const { return failing_seconds == 0; }
};

FlashSummary summarise(const FlashAnalyser& analyser);

// One line without its ending: whether the pictures pass, else how many seconds fail,
// the first failing time and the most flashes in a second, with a pointer to the guard
// (`guarded`: the guard was on and held back `held` pictures).
std::string flash_summary_line(const FlashSummary& summary, bool guarded, std::uint64_t held);

// The figures per second as a JSON document.
std::string flash_report_json(const FlashAnalyser& analyser);

}  // namespace host
