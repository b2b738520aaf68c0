// Fuzzes the BLASTER variable: the parser alone, then the Sound Blaster start-up that takes
// its values, on a machine with a card at the usual port. Only the variable's first 127
// characters count, a letter the variable does not hold leaves its value alone, and the
// start-up panel shows the port as at most four hex digits, clear of the DMA column.
// Inputs whose first byte has bits 1 to 5 clear also run the driver's start-up.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/audiosbp.h"
#include "config/settings.h"
#include "fuzz_machine.h"
#include "pc/dos/dos.h"
#include "pc/machine/services.h"
#include "pc/sound/sound_blaster.h"
#include "pc/video/vga.h"
#include "screens/screens.h"

namespace {

struct Values {
    int base = 0x1234, dma8 = -7, irq = 99, dma16 = 12345;
    bool operator==(const Values&) const = default;
};

Values parse(const std::string& variable) {
    fuzz::machine().dos().setenv("BLASTER", variable);
    Values values;
    read_blaster(values.base, values.dma8, values.irq, values.dma16);
    return values;
}

bool holds_letter(const std::string& text, char upper) {
    return text.find(upper) != std::string::npos ||
           text.find(static_cast<char>(upper - 'A' + 'a')) != std::string::npos;
}

std::string text_row(int row) {
    const std::uint8_t* cells = fuzz::machine().vga().text_memory();
    std::string text;
    for (int column = 0; column < 80; ++column) {
        text += static_cast<char>(cells[(row * 80 + column) * 2]);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The driver's resets and closing wait milliseconds of machine time: poll in coarse steps.
    pc::Machine& machine = fuzz::machine(50 * pc::kMicrosecond);
    static const bool attached = [&machine] {
        pc::SoundBlasterConfig config;
        config.model = pc::SoundBlasterConfig::Model::sbpro;
        pc::attach_sound_blaster_parts(machine, config);
        return true;
    }();
    (void)attached;
    const char* text = reinterpret_cast<const char*>(data);
    const std::string variable(text, strnlen(text, size));  // a variable ends at a NUL

    const Values whole = parse(variable);
    const std::string counted = variable.substr(0, 127);
    fuzz::check(whole == parse(counted), "characters past the 127th changed the values");
    const Values untouched;
    fuzz::check(holds_letter(counted, 'A') || whole.base == untouched.base, "port");
    fuzz::check(holds_letter(counted, 'D') || whole.dma8 == untouched.dma8, "8-bit DMA");
    fuzz::check(holds_letter(counted, 'I') || whole.irq == untouched.irq, "IRQ");
    fuzz::check(holds_letter(counted, 'H') || whole.dma16 == untouched.dma16, "16-bit DMA");

    // The driver's start-up with these values, for one input in 32: its resets wait on the
    // clock and would otherwise set the pace. A high port comes from the settings as well.
    if (size == 0 || (data[0] & 0x3E) != 0) {
        return 0;
    }
    reset_settings();
    reset_audiosbp();
    settings.audio_port = static_cast<std::int16_t>(size > 0 && (data[0] & 1) ? 0xFFFF : 0);
    parse(variable);
    Values expected{settings.audio_port != 0 ? 0xFFFF : 0x220, 1, 5, 5};
    read_blaster(expected.base, expected.dma8, expected.irq, expected.dma16);
    text_goto(0, 17);
    cprintf("%79s", "");
    if (sbpro_init() == 0) {
        sb_close();
    }
    // The program opens the driver once; here it opens again for each input, so its DOS
    // block goes back before the state is reset.
    if (sbp.ring_segment != 0) {
        dos_free(sbp.ring_segment);
    }
    reset_audiosbp();
    char port[8];
    std::snprintf(port, sizeof port, "%-4x", static_cast<unsigned>(expected.base) & 0xFFFFu);
    const std::string row = text_row(17);
    fuzz::check(row.compare(23, 4, port) == 0, "the port shown is not its 16-bit value");
    const std::string dma = std::to_string(expected.dma8).substr(0, 9);
    fuzz::check(row.compare(33, dma.size(), dma) == 0, "the DMA column was overwritten");
    return 0;
}
