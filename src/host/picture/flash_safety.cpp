/*
 * Puts the flash guard or the flash check on the picture path and, at the end of a run, reports
 * what its analyser saw on standard error and optionally as a JSON file. With both flags only the
 * guard is added, and its own analyser serves as the check.
 */
#include "host/picture/flash_safety.h"

#include <cstdio>
#include <memory>

#include "host/picture/flash_check.h"
#include "host/picture/flash_guard.h"
#include "host/picture/flash_report.h"

namespace host {

// With neither flag analyser_ stays null, so analysed() is false and report() returns at once;
// summary_line() and report_json() need an analyser.
FlashSafety::FlashSafety(PicturePath& path, bool guard, bool check) {
    if (guard) {
        // The guard checks what it presents: its analyser is the check.
        guard_ = &path.add_stage(std::make_unique<FlashGuard>());
        analyser_ = &guard_->analyser();
    } else if (check) {
        analyser_ = &path.add_stage(std::make_unique<FlashCheck>()).analyser();
    }
}

std::string FlashSafety::summary_line() const {
    return flash_summary_line(summarise(*analyser_), guard_ != nullptr,
                              guard_ != nullptr ? guard_->held_pictures() : 0);
}

std::string FlashSafety::report_json() const {
    return flash_report_json(*analyser_);
}

void FlashSafety::report(const std::string& report_path) const {
    if (!analysed()) {
        return;
    }
    std::fprintf(stderr, "morvane: %s\n", summary_line().c_str());
    if (report_path.empty()) {
        return;
    }
    const std::string json = report_json();
    std::FILE* file = std::fopen(report_path.c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(json.data(), 1, json.size(), file) == json.size();
    // The file is closed whenever it opened; a failed open, a short write or a failed close all
    // give the same message.
    if ((file != nullptr && std::fclose(file) != 0) || !written) {
        std::fprintf(stderr, "morvane: --flash-report: cannot write %s\n", report_path.c_str());
    }
}

}  // namespace host
