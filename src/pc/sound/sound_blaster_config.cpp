// The card's resources: the BLASTER text, the model and resource options, and the check
// that they fit the machine.

#include "pc/sound/sound_blaster.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace pc {

namespace {

// Takes the whole string in the given base and rejects empty text, trailing characters, negatives
// and values above max. An overflowing value comes back from strtol as LONG_MAX, which is above
// max and so is refused.
bool parse_number(const std::string& digits, int base, long max, long& out) {
    if (digits.empty())
        return false;
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, base);
    if (*end != '\0' || value < 0 || value > max)
        return false;
    out = value;
    return true;
}

}  // namespace

std::string blaster_text(const SoundBlasterConfig& config) {
    using Model = SoundBlasterConfig::Model;
    char text[48];
    // T6 for sb16, T4 for sbpro, T3 for sb2, and T1 for sb1 and for none.
    const int type = config.model == Model::sb16    ? 6
                     : config.model == Model::sbpro ? 4
                     : config.model == Model::sb2   ? 3
                                                    : 1;
    // Only the SB16 text carries an H field. The default config gives "A220 I5 D1 H5 T6", with the
    // port printed in hex.
    if (config.model == Model::sb16) {
        std::snprintf(text, sizeof text, "A%X I%d D%d H%d T%d", config.port, config.irq,
                      config.dma8, config.dma16, type);
    } else {
        std::snprintf(text, sizeof text, "A%X I%d D%d T%d", config.port, config.irq, config.dma8,
                      type);
    }
    return text;
}

// Names must match exactly, in lower case; "SB16" is refused and config is left as it was.
bool parse_card_model(const std::string& text, SoundBlasterConfig& config) {
    using Model = SoundBlasterConfig::Model;
    static constexpr struct {
        const char* name;
        Model model;
    } kModels[] = {{"sb16", Model::sb16},
                   {"sbpro", Model::sbpro},
                   {"sb2", Model::sb2},
                   {"sb1", Model::sb1},
                   {"none", Model::none}};
    for (const auto& entry : kModels) {
        if (text == entry.name) {
            config.model = entry.model;
            return true;
        }
    }
    return false;
}

// Parses into a copy, so config changes only when every token is valid. Because the loop runs
// while pos <= size, an empty string, a trailing comma or ",," yields an empty token and fails.
// For "A220,I5" the first token ends at the comma (pos becomes 5), and the second runs to the end
// (pos 8 > 7 ends the loop).
bool parse_sb_resources(const std::string& text, SoundBlasterConfig& config) {
    SoundBlasterConfig result = config;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        const std::string token = text.substr(pos, comma - pos);
        pos = comma + 1;
        if (token.empty())
            return false;
        // A lone letter such as "A" leaves empty digits, which parse_number refuses.
        const std::string digits = token.substr(1);
        long value = 0;
        // Letters are case-insensitive, so "a220" works like "A220".
        switch (std::toupper(static_cast<unsigned char>(token[0]))) {
            case 'A':
                // The port is read in hex, so "A220" gives 0x220.
                if (!parse_number(digits, 16, 0xFFF0, value))
                    return false;
                result.port = static_cast<std::uint16_t>(value);
                break;
            case 'I':
                if (!parse_number(digits, 10, 15, value))
                    return false;
                result.irq = static_cast<int>(value);
                break;
            case 'D':
                if (!parse_number(digits, 10, 3, value))
                    return false;
                result.dma8 = static_cast<int>(value);
                break;
            case 'H':
                // Channels 0 to 7 are accepted except 4.
                if (!parse_number(digits, 10, 7, value) || value == 4)
                    return false;
                result.dma16 = static_cast<int>(value);
                break;
            default:
                return false;
        }
    }
    config = result;
    return true;
}

// Checks run in order: port, IRQ, 8-bit DMA, then 16-bit DMA on the SB16. Only the first refusal
// is reported. The port must be a multiple of 0x10 from 0x210 to 0x280, so A225 and A290 are
// refused.
bool check_sb_resources(const SoundBlasterConfig& config, std::string& error) {
    using Model = SoundBlasterConfig::Model;
    if (config.model == Model::none)
        return true;
    const bool oldest = config.model == Model::sb1 || config.model == Model::sb2;
    // The 8-bit cards have no IRQ 10; the SB Pro and SB16 no IRQ 3.
    const std::vector<int> irqs =
        oldest ? std::vector<int>{2, 3, 5, 7} : std::vector<int>{2, 5, 7, 10};
    const auto offered = [](const std::vector<int>& list, int value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    char refused[16] = "";
    if (config.port < 0x210 || config.port > 0x280 || (config.port & 0x0F) != 0) {
        std::snprintf(refused, sizeof refused, "A%X", config.port);
    } else if (!offered(irqs, config.irq)) {
        std::snprintf(refused, sizeof refused, "I%d", config.irq);
    } else if (!offered({0, 1, 3}, config.dma8)) {
        std::snprintf(refused, sizeof refused, "D%d", config.dma8);
    } else if (config.model == Model::sb16 && !offered({5, 6, 7}, config.dma16)) {
        std::snprintf(refused, sizeof refused, "H%d", config.dma16);
    } else {
        return true;
    }
    // Indexed by the enum's declared order: none, sb1, sb2, sbpro, sb16.
    static constexpr const char* kNames[] = {"none", "sb1", "sb2", "sbpro", "sb16"};
    // For example, an sb16 set to IRQ 3 gives "I3 is not a setting the sb16 offers: ports A210 to
    // A280 in steps of 10, IRQ I2, I5, I7 or I10, DMA D0, D1 or D3, 16-bit DMA H5, H6 or H7".
    error = std::string(refused) + " is not a setting the " +
            kNames[static_cast<int>(config.model)] +
            " offers: ports A210 to A280 in steps of 10, IRQ " +
            (oldest ? "I2, I3, I5 or I7" : "I2, I5, I7 or I10") + ", DMA D0, D1 or D3" +
            (config.model == Model::sb16 ? ", 16-bit DMA H5, H6 or H7" : "");
    return false;
}

}  // namespace pc
