/*
 * Turns a FlashAnalyser's per-second counts into the line a render ends with and into the JSON
 * report, both built from summarise(). Each counted change is half a flash, so a second with 7
 * changes reports 3.5 flashes.
 */
#include "host/picture/flash_report.h"

#include <algorithm>
#include <cstdio>

namespace host {
namespace {

// %g drops trailing zeros: 4.0 prints as 4 and 3.5 as 3.5.
std::string flashes_text(double flashes) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", flashes);
    return text;
}

// m:ss.s from the first picture.
std::string time_text(pc::Nanoseconds time) {
    // Truncates to tenths of a second and splits them into minutes, seconds and tenths: 75.34 s
    // gives 753 tenths and prints 1:15.3.
    const long long tenths = time / (pc::kSecond / 10);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60,
                  tenths % 10);
    return text;
}

}  // namespace

// Keeps only the largest count of any second; passes() holds when no second's fails() was true.
FlashSummary summarise(const FlashAnalyser& analyser) {
    FlashSummary summary;
    summary.seconds = analyser.seconds().size();
    for (const FlashSecond& second : analyser.seconds()) {
        summary.failing_seconds += second.fails() ? 1 : 0;
        summary.most_flashes = std::max(summary.most_flashes, second.general / 2.0);
        summary.most_red_flashes = std::max(summary.most_red_flashes, second.red / 2.0);
    }
    summary.first_failure = analyser.first_failure();
    return summary;
}

std::string flash_summary_line(const FlashSummary& summary, bool guarded, std::uint64_t held) {
    std::string line = "flash check: ";
    if (summary.passes()) {
        line += "passes, no second holds more than three flashes (at most " +
                flashes_text(std::max(summary.most_flashes, summary.most_red_flashes)) +
                " in a second)";
    } else {
        line += std::to_string(summary.failing_seconds) + " of " + std::to_string(summary.seconds) +
                " seconds hold more than three flashes (the first at " +
                time_text(summary.first_failure) + ", up to " + flashes_text(summary.most_flashes) +
                " in a second";
        // Red flashes are named only when they themselves exceed kMostFlashes.
        if (summary.most_red_flashes > kMostFlashes) {
            line += ", red flashes " + flashes_text(summary.most_red_flashes);
        }
        line += ")";
    }
    // With the guard on, the line gives how many pictures it changed even for a passing run;
    // without it, only a failing run points to the guard option.
    if (guarded) {
        line += "; the flash guard changed " + std::to_string(held) + " pictures";
    } else if (!summary.passes()) {
        line += "; --flash-guard keeps the picture under the limit";
    }
    return line;
}

std::string flash_report_json(const FlashAnalyser& analyser) {
    const FlashSummary summary = summarise(analyser);
    std::string json = "{\n";
    json += "  \"pictures\": " + std::to_string(analyser.pictures()) + ",\n";
    json += "  \"seconds\": " + std::to_string(summary.seconds) + ",\n";
    json += "  \"passes\": " + std::string(summary.passes() ? "true" : "false") + ",\n";
    json += "  \"failing_seconds\": " + std::to_string(summary.failing_seconds) + ",\n";
    // kNever means no second failed and becomes JSON null; any other time is printed in seconds.
    json += "  \"first_failure\": " +
            (summary.first_failure == pc::kNever
                 ? std::string("null")
                 : flashes_text(static_cast<double>(summary.first_failure) / pc::kSecond)) +
            ",\n";
    json += "  \"most_flashes\": " + flashes_text(summary.most_flashes) + ",\n";
    json += "  \"most_red_flashes\": " + flashes_text(summary.most_red_flashes) + ",\n";
    json += "  \"per_second\": [";
    const std::vector<FlashSecond>& seconds = analyser.seconds();
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        json += i == 0 ? "\n" : ",\n";
        json += "    {\"second\": " + std::to_string(i) +
                ", \"flashes\": " + flashes_text(seconds[i].general / 2.0) +
                ", \"red_flashes\": " + flashes_text(seconds[i].red / 2.0) +
                ", \"fails\": " + (seconds[i].fails() ? "true" : "false") + "}";
    }
    // An empty list closes as [] on its own line; otherwise the closing bracket goes on a new
    // line.
    json += seconds.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return json;
}

}  // namespace host
