// Fuzzes the message-file reader. Every entry must stay a string of at most 20 characters
// with no line feed or Ctrl-Z in it, the last entry keeps its built-in text, and a Ctrl-Z
// ends the file exactly as its real end does.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/idle.h"
#include "fuzz_machine.h"

namespace {

using Messages = char[kIdleMessages][kIdleMessageLength];

void load(const std::uint8_t* data, std::size_t size, Messages& result) {
    fuzz::machine();
    reset_idle_messages();
    Messages built_in;
    std::memcpy(built_in, idle_messages, sizeof built_in);
    fuzz::write_file("msg.txt", data, size);
    fuzz::check(load_idle_messages("MSG.TXT") == 1, "an existing file is reported missing");
    for (const auto& message : idle_messages) {
        const void* end = std::memchr(message, '\0', kIdleMessageLength);
        fuzz::check(end != nullptr, "an entry without its terminator");
        const std::size_t length = std::strlen(message);
        fuzz::check(length <= 20, "an entry over 20 characters");
        fuzz::check(std::memchr(message, '\n', length) == nullptr, "a line feed in an entry");
        fuzz::check(std::memchr(message, 0x1A, length) == nullptr, "a Ctrl-Z in an entry");
    }
    fuzz::check(std::strcmp(idle_messages[kIdleMessages - 1], built_in[kIdleMessages - 1]) == 0,
                "the last entry was replaced");
    std::memcpy(result, idle_messages, sizeof result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Messages whole;
    load(data, size, whole);
    const void* mark = std::memchr(data, 0x1A, size);
    if (mark != nullptr) {
        Messages cut;
        load(data, static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - data), cut);
        fuzz::check(std::memcmp(whole, cut, sizeof whole) == 0,
                    "text after a Ctrl-Z changed the messages");
    }
    return 0;
}
