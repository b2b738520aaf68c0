// The recording side shared by the UltraSound and Pro AudioSpectrum models: one block of
// 8-bit samples at a time, taken from the machine's analogue inputs at the card's gains and
// written into physical memory as machine time passes (the card's DMA).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/machine/types.h"

namespace pc {

class Machine;

// Gain of each input into the left and right converter; 0 = not heard.
struct InputGains {
    float cd[2] = {0.0f, 0.0f};
    float line[2] = {0.0f, 0.0f};
    float mic[2] = {0.0f, 0.0f};  // the microphone is mono: its two channels are averaged
};

class SamplingCard : public TimedDevice {
  public:
    explicit SamplingCard(Machine& machine) : machine_(machine) {}

    void advance_to(Nanoseconds now) override;
    Nanoseconds next_event() const override;

    // Samples `length` bytes into physical memory from `linear` on at `rate` frames per
    // second (1 byte per frame, 2 in stereo: left, right), starting now. A block that was
    // running is brought up to now and replaced. False (nothing started) when the block
    // does not lie inside physical memory, or length or rate is 0.
    bool start_block(std::uint32_t linear, std::uint32_t length, std::uint32_t rate, bool stereo);
    // Brings the running block up to now and ends it where it stands.
    void stop_block();
    bool block_running() const { return running_; }
    // Bytes written of the running or last block.
    std::uint32_t block_done() const { return done_; }
    std::uint32_t block_rate() const { return rate_; }
    bool block_stereo() const { return channels_ == 2; }

  protected:
    Machine& machine() { return machine_; }
    // What the card's mixer routes to its converter now.
    virtual InputGains gains() const = 0;
    // A converter value (-1.0 .. 1.0) as the card stores it.
    virtual std::uint8_t encode(float value) const = 0;

  private:
    Nanoseconds frame_time(std::uint64_t frames) const;
    void produce(std::uint32_t bytes);
    void mix(float* stereo, std::size_t frames);

    Machine& machine_;
    bool running_ = false;
    std::uint32_t linear_ = 0, length_ = 0, done_ = 0, rate_ = 0;
    int channels_ = 1;
    Nanoseconds start_ = 0;
    std::vector<float> mix_, scratch_;
};

// Converter values as signed (two's complement) and unsigned (128 = silence) bytes.
std::uint8_t encode_signed8(float value);
std::uint8_t encode_unsigned8(float value);

}  // namespace pc
