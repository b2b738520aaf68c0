// The recording side of the Sound Blaster driver: the ring of DMA blocks in one 64 KiB page,
// the 8237 programmed over it, the interrupt handler that counts full blocks, and opening
// and closing the card.

#include "audio/audiosbp.h"

#include <cstring>

#include "audio/audiosbp_io.h"
#include "pc/machine/services.h"

using namespace sbp_io;

namespace {

// block_length times block_count may not exceed this; allocate_ring then keeps the ring inside one
// 64 KiB page.
constexpr std::uint16_t kMaxTotal = 64000;
constexpr int kOverrunLimit = 16;

// 8237 registers of the 8-bit channels 0-3.
constexpr std::uint16_t kDmaAddress[4] = {0x00, 0x02, 0x04, 0x06};
constexpr std::uint16_t kDmaCount[4] = {0x01, 0x03, 0x05, 0x07};
constexpr std::uint16_t kDmaPage[4] = {0x87, 0x83, 0x81, 0x82};
constexpr std::uint16_t kDmaMask8 = 0x0A, kDmaMode8 = 0x0B, kDmaFlipFlop8 = 0x0C;
constexpr std::uint16_t kDmaMask16 = 0xD4;

void mask_dma16() {
    if (sbp.dma16 >= 5 && sbp.dma16 <= 7) {
        // Sets the mask bit of channel dma16 - 4: channel 5 writes 5.
        outp(kDmaMask16, static_cast<std::uint8_t>(4 | (sbp.dma16 - 4)));
    }
}

// Single transfers, auto-initialised, device to memory, over the whole ring.
void program_dma8() {
    if (sbp.dma8 < 0 || sbp.dma8 > 3)
        return;
    const int ch = sbp.dma8;
    // The 8237 moves count + 1 bytes, so two 720-byte blocks give 1439.
    const std::uint16_t count = static_cast<std::uint16_t>(sbp.total - 1);
    outp(kDmaMask8, static_cast<std::uint8_t>(4 | ch));
    outp(kDmaFlipFlop8, 0);
    outp(kDmaMode8, static_cast<std::uint8_t>(0x54 + ch));
    outp(kDmaAddress[ch], static_cast<std::uint8_t>(sbp.ring_linear & 0xFF));
    outp(kDmaAddress[ch], static_cast<std::uint8_t>((sbp.ring_linear >> 8) & 0xFF));
    // The page register takes bits 16 to 23 of the ring's address; unmasking last starts a fully
    // programmed channel.
    outp(kDmaPage[ch], static_cast<std::uint8_t>(sbp.ring_linear >> 16));
    outp(kDmaCount[ch], static_cast<std::uint8_t>(count & 0xFF));
    outp(kDmaCount[ch], static_cast<std::uint8_t>(count >> 8));
    outp(kDmaMask8, static_cast<std::uint8_t>(ch));
}

bool irq_is_high() {
    return sbp.irq >= 8;
}

void end_of_interrupt() {
    if (irq_is_high())
        outp(0xA0, 0x20);
    outp(0x20, 0x20);
}

// Used while not recording: the status read acknowledges the card, and the ring is left alone.
void acknowledge_handler(pc::Registers&) {
    inp(port(kReadStatus));
    end_of_interrupt();
}

void send_block_length() {
    const std::uint16_t n = static_cast<std::uint16_t>(sbp.block_length - 1);
    dsp_write(static_cast<std::uint8_t>(n & 0xFF));
    dsp_write(static_cast<std::uint8_t>(n >> 8));
}

// The DMA fills block `ring_write`; blocks `ring_read` onwards, `ring_filled` of them, are
// complete and unread. At a block end the DMA moves on to the next block, and so does
// `ring_write`, always by one. When that next block is the oldest unread one (all other
// blocks are full), that block is dropped by advancing `ring_read`, so the foreground never
// copies the block the DMA is writing.
void record_handler(pc::Registers&) {
    enable();
    inp(port(kReadStatus));
    bool gave_up = false;
    // With two blocks the ring is full once one block waits. From a fresh start the first
    // interrupt gives ring_filled 1 and ring_write 1; the second is an overrun, moving ring_read
    // to block 1, just finished, and ring_write to 0, with ring_filled staying 1.
    if (sbp.ring_filled >= sbp.block_count - 1) {
        ++sbp.overruns;
        ++sbp.lost_blocks;
        sbp.ring_read = static_cast<std::uint8_t>((sbp.ring_read + 1) % sbp.block_count);
        // Giving up stops the transfer and leaves the ring idle with acknowledge_handler in place,
        // so the next sb_record call starts afresh.
        if (sbp.overruns > kOverrunLimit) {
            dsp_write(0xD0);
            mask_dma8();
            sbp.idle = 1;
            sbp.ring_read = sbp.ring_write = 0;
            sbp.ring_filled = 0;
            setvect(sbp.vector_number, acknowledge_handler);
            dsp_write(0xA0);
            gave_up = true;
        }
    } else {
        ++sbp.ring_filled;
    }
    if (!gave_up) {
        sbp.ring_write = static_cast<std::uint8_t>((sbp.ring_write + 1) % sbp.block_count);
        // Versions below 4 are sent their input command again at each block end; version 4 is
        // started once in sb_record.
        if (sbp.dsp_major < 4) {
            if (sbp.high_speed) {
                dsp_write(0x99);
            } else {
                dsp_write(0x24);
                send_block_length();
            }
        }
    }
    end_of_interrupt();
}

// Stops the controller from asking for an IRQ that nobody will service.
void mask_irq() {
    if (irq_is_high()) {
        outp(0xA1, static_cast<std::uint8_t>(inp(0xA1) | (1 << (sbp.irq - 8))));
    } else {
        outp(0x21, static_cast<std::uint8_t>(inp(0x21) | (1 << sbp.irq)));
    }
}

void unmask_irq() {
    if (irq_is_high()) {
        outp(0xA1, static_cast<std::uint8_t>(inp(0xA1) & ~(1 << (sbp.irq - 8))));
        // A line on the second controller only reaches the CPU through IRQ 2 on the first, so that
        // line is unmasked as well.
        outp(0x21, static_cast<std::uint8_t>(inp(0x21) & ~(1 << 2)));  // the cascade
    } else {
        outp(0x21, static_cast<std::uint8_t>(inp(0x21) & ~(1 << sbp.irq)));
    }
}

// Shrinks a DOS block in place (int 21h function 4Ah).
bool dos_shrink(std::uint16_t segment, std::uint16_t paragraphs) {
    std::uint16_t largest = 0;
    return dos_resize(segment, paragraphs, &largest);
}

[[noreturn]] void no_page_safe_ring() {
    cputs("Unable to allocate page-safe buffer\n");
    dos_exit(100);
}

bool crosses_page(std::uint16_t segment, std::uint16_t total) {
    const std::uint32_t linear = std::uint32_t{segment} << 4;
    // Segment 1F80h gives offset 63488, plus 1440 is 64928 and fits; 1FC0h gives 64512 + 1440 =
    // 65952, past 65535, so it crosses.
    return (linear & 0xFFFF) + total > 0xFFFF;
}

// total + 1 bytes within one 64 KiB physical page, or the program ends with code 100.
void allocate_ring() {
    // One byte spare, rounded up: a total of 1440 needs 91 paragraphs.
    const std::uint16_t paragraphs = static_cast<std::uint16_t>((sbp.total + 1 + 15) / 16);
    std::uint16_t largest = 0;
    std::uint16_t segment = dos_allocate(paragraphs, &largest);
    if (segment == 0)
        no_page_safe_ring();
    if (crosses_page(segment, sbp.total)) {
        // Keep the part below the boundary allocated so that the next block lands above it.
        const std::uint32_t linear = std::uint32_t{segment} << 4;
        // Paragraphs up to the boundary: 64 from segment 1FC0h. The first block is freed only
        // after the second request, so that space cannot be handed out again.
        const std::uint16_t below = static_cast<std::uint16_t>((0x10000 - (linear & 0xFFFF)) / 16);
        dos_shrink(segment, below);
        const std::uint16_t second = dos_allocate(paragraphs, &largest);
        dos_free(segment);
        if (second == 0 || crosses_page(second, sbp.total)) {
            if (second != 0)
                dos_free(second);
            no_page_safe_ring();
        }
        segment = second;
    }
    sbp.ring_segment = segment;
    sbp.ring_linear = std::uint32_t{segment} << 4;
}

}  // namespace

void sbp_io::mask_dma8() {
    if (sbp.dma8 >= 0 && sbp.dma8 <= 3)
        outp(kDmaMask8, static_cast<std::uint8_t>(4 | sbp.dma8));
}

// Recording

int sb_record(std::uint8_t* destination) {
    // Results: 4 stopped on a null destination, 3 just started, 2 no full block, 1 block copied
    // after overruns, 0 block copied cleanly.
    if (destination == nullptr) {
        setvect(sbp.vector_number, acknowledge_handler);
        mask_dma8();
        if (sbp.dsp_major == 3)
            dsp_write(0xA0);
        return 4;
    }
    if (sbp.idle) {
        if (sbp.dsp_major < 4)
            speaker_off();
        if (sbp.dsp_major == 3) {
            std::uint8_t input = mixer_read(0x0C);
            if (sbp.stereo) {
                dsp_write(0xA8);
                input |= 0x20;
            } else {
                dsp_write(0xA0);
                // In mono bit 0x20 follows the rate, set above 8000 Hz and cleared at or below;
                // stereo always sets it.
                input = sbp.actual_rate > 8000 ? (input | 0x20) : (input & ~0x20);
            }
            mixer_write(0x0E, mixer_read(0x0E) & ~0x02);
            mixer_write(0x0C, input);
        }
        // Zeroed with interrupts off and before record_handler is installed, so the handler never
        // sees a half-reset ring.
        disable();
        sbp.ring_read = sbp.ring_write = 0;
        sbp.ring_filled = 0;
        sbp.overruns = 0;
        sbp.idle = 0;
        enable();
        setvect(sbp.vector_number, record_handler);
        if (sbp.dsp_major >= 4) {
            // dsp_reset leaves rate_code alone, so passing 0 resends the rate chosen in
            // dsp_set_record; the mode byte is 20h in stereo and 0 in mono.
            dsp_reset();
            std::uint16_t again = 0;
            dsp_set_rate(&again);
            dsp_write(0xCE);
            dsp_write(static_cast<std::uint8_t>(sbp.stereo * 0x20));
            send_block_length();
        } else if (sbp.high_speed) {
            dsp_write(0x48);
            send_block_length();
            dsp_write(0x99);
        } else {
            dsp_write(0x24);
            send_block_length();
        }
        program_dma8();
        return 3;
    }
    if (sbp.ring_filled <= 0)
        return 2;
    // Copied with interrupts on, as record_handler keeps ring_read off the block under DMA; only
    // the index update, which the handler also changes, is guarded.
    std::memcpy(destination, sbp.block_table[sbp.ring_read], sbp.block_length);
    disable();
    sbp.ring_read = static_cast<std::uint8_t>((sbp.ring_read + 1) % sbp.block_count);
    --sbp.ring_filled;
    enable();
    if (sbp.overruns > 0) {
        sbp.overruns = 0;
        return 1;
    }
    return 0;
}

// Open and close

int sb_open(int base, int dma8, int irq, int dma16, int block_length, int block_count) {
    if (irq == 2)
        irq = 9;
    // Once the ring exists its geometry is fixed; another count or length fails instead of
    // reallocating.
    if (sbp.ring_segment != 0 &&
        (block_count != sbp.block_count || block_length != sbp.block_length)) {
        return 0;
    }
    if (block_count < 2 || block_count > kSbMaxBlocks)
        return 0;
    if (block_length < 128 || block_length > 31774)
        return 0;
    // Rounded up to a multiple of 4, so 721 becomes 724, before the 64000 check.
    block_length = (block_length + 3) & ~3;
    if (block_length * block_count > kMaxTotal)
        return 0;
    if (irq < 0 || irq > 15)
        return 0;

    // Stored before dsp_reset because port() reads sbp.port; they stay set when the reset fails.
    sbp.port = static_cast<std::int16_t>(base);
    sbp.dma8 = static_cast<std::int16_t>(dma8);
    sbp.irq = static_cast<std::int16_t>(irq);
    sbp.dma16 = static_cast<std::int16_t>(dma16);
    sbp.block_length = static_cast<std::uint16_t>(block_length);
    sbp.block_count = static_cast<std::uint16_t>(block_count);
    sbp.total = static_cast<std::uint16_t>(block_length * block_count);

    if (dsp_reset() == 0)
        return 0;
    if (!sbp.exit_registered) {
        dos_atexit(sb_close);
        sbp.exit_registered = true;
    }
    if (sbp.ring_segment == 0)
        allocate_ring();
    std::uint8_t* const ring = real_pointer(sbp.ring_segment, 0);
    for (int i = 0; i < kSbMaxBlocks; ++i) {
        sbp.block_table[i] = i < block_count ? ring + i * block_length : nullptr;
    }
    // IRQs 0-7 use vectors 08h-0Fh and IRQs 8-15 use 70h-77h: IRQ 5 is 0Dh, IRQ 10 is 72h.
    sbp.vector_number = static_cast<std::uint8_t>(irq < 8 ? irq + 8 : irq + 0x68);
    // Saved only the first time, so a reopen never records this driver's own handler as the one to
    // restore.
    if (!sbp.vector_saved) {
        sbp.saved_vector = getvect(sbp.vector_number);
        sbp.vector_saved = true;
    }
    setvect(sbp.vector_number, acknowledge_handler);
    disable();
    sbp.ring_read = sbp.ring_write = 0;
    sbp.ring_filled = 0;
    sbp.idle = 1;
    enable();
    unmask_irq();
    if (sbp.dsp_major < 4) {
        if (!sbp.speaker_on) {
            dsp_write(0xD1);
            sbp.speaker_on = 1;
        }
        settle();
    }
    sbp.card_ok = sbp.dsp_major;
    return sbp.dsp_major;
}

void sb_close() {
    // Called by sbp_stop and at exit; the cleared vector_saved makes the later call return here.
    // The ring's DOS block stays allocated for the next sb_open.
    if (!sbp.vector_saved)
        return;  // never opened, or closed already
    dsp_write(0xD0);
    mask_dma8();
    mask_dma16();
    dsp_reset();
    if (sbp.dsp_major <= 3)
        dsp_write(0xA0);
    disable();
    mask_irq();
    enable();
    setvect(sbp.vector_number, sbp.saved_vector);
    sbp.vector_saved = false;
    sbp.idle = 1;
}
