// The flash stages of a run's path, and what the run says of them at its end.
#pragma once

#include <cstdint>
#include <string>

#include "host/picture/flash_analyser.h"
#include "host/picture/picture_path.h"

namespace host {

class FlashGuard;

class FlashSafety {
  public:
    // Puts the guard on `path` with `guard`; else, with `check`, the check alone. Add it
    // where the path's flash stages go: after the scan-out, before anything drawn around
    // the picture.
    FlashSafety(PicturePath& path, bool guard, bool check);

    // True when a stage analysed at least one picture.
    bool analysed() const { return analyser_ != nullptr && analyser_->pictures() > 0; }
    // The line a render ends with (without "morvane: " and the line's end).
    std::string summary_line() const;
    // The figures per second as JSON.
    std::string report_json() const;
    // At the end of a run that analysed pictures: the line on standard error and, unless
    // `report_path` is empty, the JSON report there (a message when it cannot be written).
    void report(const std::string& report_path) const;

  private:
    const FlashAnalyser* analyser_ = nullptr;
    const FlashGuard* guard_ = nullptr;
};

}  // namespace host
