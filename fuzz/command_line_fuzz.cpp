// Fuzzes the command line: NUL bytes split the input into arguments, which pass through the
// host's option filter and then Morvane's option scanner and handlers. Each argument is a
// heap block of its own exact size, so the scanner cannot read past one unseen. The options
// must leave the ranged settings inside their ranges and the file names terminated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/settings.h"
#include "effects/effect_table.h"
#include "fuzz_machine.h"
#include "host/program/host_options.h"

namespace {

bool within(int value, int low, int high) {
    return value >= low && value <= high;
}

bool terminated(const char (&field)[kPathLength]) {
    return std::memchr(field, '\0', sizeof field) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::machine();
    reset_settings();
    reset_effect_tables();
    std::vector<std::string> args{"morvane"};
    const char* text = reinterpret_cast<const char*>(data);
    for (std::size_t start = 0; start <= size && args.size() < 64;) {
        const void* nul = std::memchr(text + start, '\0', size - start);
        const std::size_t end = nul ? static_cast<const char*>(nul) - text : size;
        args.emplace_back(text + start, end - start);
        start = end + 1;
    }

    host::HostOptions host_options;
    std::vector<std::string> rest;
    std::string error;
    if (!host::parse_host_options(args, host_options, rest, error)) {
        fuzz::check(!error.empty(), "a refused host option without a message");
        rest = args;  // the scanner still gets to see every word
    }
    fuzz::check(!rest.empty() && rest[0] == "morvane", "the program name was lost");
    fuzz::check(rest.size() <= args.size(), "host options added words");

    std::vector<std::unique_ptr<char[]>> storage;
    std::vector<char*> argv;
    for (const std::string& arg : rest) {
        storage.push_back(std::make_unique<char[]>(arg.size() + 1));
        std::memcpy(storage.back().get(), arg.c_str(), arg.size() + 1);
        argv.push_back(storage.back().get());
    }
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    const int problems = parse_command_line(argc, argv.data());

    using fuzz::check;
    check(problems >= 0, "a negative count of bad options");
    check(within(first_unread_argument(), 1, argc), "the scan ended outside the arguments");
    check(within(settings.mintime, 0, 32000), "mintime");
    check(within(settings.randtime, 1, 32000), "randtime");
    check(settings.quiet >= 0, "quiet");
    check(settings.flame >= 0 && settings.palette >= 0, "flame or palette");
    check(within(settings.wave, 0, wave_count() - 1), "wave");
    check(settings.vu_rate == 0 || settings.vu_rate >= 4000, "vu_rate");
    check(within(settings.soundcard, -1, 3) && within(settings.source, 0, 2), "card or source");
    check(terminated(settings.string_file) && terminated(settings.table_file), "file names");
    return 0;
}
