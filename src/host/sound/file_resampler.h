// Sample-rate conversion of stereo float frames for a source that may be read ahead (a
// file), by libsoxr: cheaper per frame and cleaner than the frame-by-frame converter of live
// sources, at the price of a lag of some milliseconds of input, which only a source read
// ahead can pay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct soxr;

namespace host {

class FileResampler {
  public:
    // Delivers `frames` stereo frames at the input rate (silence after the end).
    using Pull = std::function<void(float* out, std::size_t frames)>;

    explicit FileResampler(Pull pull);
    ~FileResampler();
    FileResampler(const FileResampler&) = delete;
    FileResampler& operator=(const FileResampler&) = delete;

    // Fills `frames` stereo frames at `output_rate` from input at `input_rate`.
    void read(float* out, std::size_t frames, std::uint32_t input_rate, std::uint32_t output_rate);
    // Forgets the history (after a seek).
    void reset();
    // Input frames pulled beyond those the output so far covers (the lag).
    std::uint64_t unused_input() const;

  private:
    static std::size_t supply(void* self, const void** data, std::size_t requested);
    bool prepare(std::uint32_t input_rate, std::uint32_t output_rate);

    Pull pull_;
    soxr* state_ = nullptr;
    std::uint32_t input_rate_ = 0, output_rate_ = 0;
    std::vector<float> input_;             // the block last handed to the converter
    std::uint64_t pulled_ = 0, made_ = 0;  // input and output frames since the last reset
};

}  // namespace host
