/*
 * Implements the Pro AudioSpectrum kit calls on the card that answers ProAudioSpectrum::kPort on
 * the installed machine's port bus. Each call finds the card through card(), which polls the
 * machine first so device state is current. Without a machine or card, a call returns its failure
 * value or does nothing. The kit's state lives in the card's PasDriverState: pas_open_pcm takes a
 * DOS block for the DMA buffer, pas_start_block_input has the card sample into it,
 * pas_continue_block_input copies a finished block out once, and pas_close_pcm stops the transfer
 * and frees the block.
 */
#include "pc/sound/pas_kit.h"

#include <cstring>

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/dos/physical_memory.h"
#include "pc/machine/port_bus.h"
#include "pc/sound/pro_audio_spectrum.h"

namespace {

using pc::ProAudioSpectrum;

// The largest divisions value pas_open_pcm accepts.
constexpr int kMaxDivisions = 16;

// Every kit call reaches the card: the machine catches up first.
ProAudioSpectrum* card() {
    if (!pc::machine_installed())
        return nullptr;
    pc::machine().poll();
    // dynamic_cast gives null when a different kind of device answers the port, so that case
    // counts as no card.
    return dynamic_cast<ProAudioSpectrum*>(
        pc::machine().ports().device_at(ProAudioSpectrum::kPort));
}

// The resident driver's state, null without a card.
pc::PasDriverState* state() {
    ProAudioSpectrum* c = card();
    return c != nullptr ? &c->driver() : nullptr;
}

}  // namespace

int pas_hardware_version(int which) {
    // Any `which` other than 0 gives -1, even with a card.
    return which == 0 && card() != nullptr ? ProAudioSpectrum::kHardwareVersion : -1;
}

void pas_save_mixer() {
    if (ProAudioSpectrum* c = card()) {
        pc::PasDriverState& pcm = c->driver();
        // Only input mixer 0x40's channels and the volumes are copied; mixer_saved tells
        // pas_restore_mixer there is something to put back.
        for (int i = 0; i < ProAudioSpectrum::kChannels; ++i) {
            pcm.saved_mixer[i] =
                static_cast<std::uint8_t>(c->mixer_level(ProAudioSpectrum::kInputMixer, i));
        }
        for (int i = 0; i < ProAudioSpectrum::kVolumes; ++i)
            pcm.saved_volumes[i] = static_cast<std::uint8_t>(c->volume(i));
        pcm.mixer_saved = true;
    }
}

void pas_restore_mixer() {
    ProAudioSpectrum* c = card();
    // Nothing happens before a save. Saved values are kept, so repeated restores put back the same
    // levels.
    if (c == nullptr || !c->driver().mixer_saved)
        return;
    const pc::PasDriverState& pcm = c->driver();
    for (int i = 0; i < ProAudioSpectrum::kChannels; ++i)
        c->set_mixer_level(ProAudioSpectrum::kInputMixer, i, pcm.saved_mixer[i]);
    for (int i = 0; i < ProAudioSpectrum::kVolumes; ++i)
        c->set_volume(i, pcm.saved_volumes[i]);
}

void pas_set_block_size(std::uint16_t bytes) {
    pc::PasDriverState* pcm = state();
    // Ignored while PCM is open, because the DMA buffer was sized from the block size at open. A
    // size of 0 is ignored too.
    if (pcm != nullptr && bytes > 0 && !pcm->pcm_open)
        pcm->block_size = bytes;
}

int pas_open_pcm(int buffer, int size, int divisions, int) {
    pc::PasDriverState* pcm = state();
    // Only buffer -1 is accepted. An explicit size below the block size fails, while a larger one
    // passes and the buffer is still one block.
    if (pcm == nullptr || buffer != -1 || (size != -1 && size < pcm->block_size) || divisions < 1 ||
        divisions > kMaxDivisions) {
        return 1;
    }
    // Closing first frees a buffer from an earlier open, so reopening does not hold two DOS
    // blocks.
    pas_close_pcm();
    std::uint16_t largest = 0;
    // Rounds up to 16-byte paragraphs: 720 bytes give 45, 721 give 46.
    const std::uint16_t paragraphs = static_cast<std::uint16_t>((pcm->block_size + 15u) / 16u);
    pcm->dma_segment = pc::machine().dos().allocate(paragraphs, &largest);
    // Segment 0 means DOS had no room; `largest` is not passed on.
    if (pcm->dma_segment == 0)
        return 2;
    pcm->pcm_open = true;
    pcm->input = false;
    return 0;
}

void pas_set_pcm_state(std::uint16_t rate, int stereo, int, int) {
    if (pc::PasDriverState* pcm = state()) {
        if (rate != 0)
            pcm->rate = rate;
        pcm->stereo = stereo != 0;
    }
}

void pas_start_block_input() {
    ProAudioSpectrum* c = card();
    if (c == nullptr || !c->driver().pcm_open)
        return;
    pc::PasDriverState& pcm = c->driver();
    // input takes start_block's result, so a block the card rejects is never reported complete.
    pcm.input = c->start_block(pc::PhysicalMemory::linear(pcm.dma_segment, 0), pcm.block_size,
                               pcm.rate, pcm.stereo);
}

int pas_continue_block_input(std::uint8_t* buffer) {
    ProAudioSpectrum* c = card();
    // Returns 0 while the card's block still runs; card() has just polled, so the running flag is
    // current.
    if (c == nullptr || !c->driver().pcm_open || !c->driver().input || c->block_running())
        return 0;
    pc::PasDriverState& pcm = c->driver();
    // Cleared before the copy so the same block is handed over only once.
    pcm.input = false;
    if (buffer != nullptr)
        std::memcpy(buffer, pc::machine().memory().at(pcm.dma_segment, 0), pcm.block_size);
    return 1;
}

void pas_stop_block_transfer() {
    if (ProAudioSpectrum* c = card()) {
        c->stop_block();
        c->driver().input = false;
    }
}

void pas_close_pcm() {
    ProAudioSpectrum* c = card();
    if (c == nullptr)
        return;
    pas_stop_block_transfer();
    pc::PasDriverState& pcm = c->driver();
    // Freed only while open, since dma_segment is 0 otherwise.
    if (pcm.pcm_open)
        pc::machine().dos().free(pcm.dma_segment);
    pcm.pcm_open = false;
    pcm.dma_segment = 0;
}

int pas_read_mixer(int mixer, int channel) {
    const ProAudioSpectrum* c = card();
    // Reads 0 with no card, the same value as an unknown channel.
    return c != nullptr ? c->mixer_level(mixer, channel) : 0;
}

int pas_read_volume(int index) {
    const ProAudioSpectrum* c = card();
    return c != nullptr ? c->volume(index) : 0;
}

void pas_write_mixer(int level, int mixer, int channel) {
    if (ProAudioSpectrum* c = card())
        c->set_mixer_level(mixer, channel, level);
}

void pas_write_volume(int level, int index) {
    if (ProAudioSpectrum* c = card())
        c->set_volume(index, level);
}
