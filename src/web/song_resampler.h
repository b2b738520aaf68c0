// Band-limited reading of 16-bit stereo frames at a fractional position, for the sound card:
// a linear-phase windowed-sinc filter (Kaiser window) with the response of the window's file
// converter (libsoxr's high quality: flat to 91.3% of the lower rate's Nyquist frequency,
// 120 dB down at it), so that the card hears a song as the window's renderer makes it hear
// it, up to the small differences between two such filters. Output frame n is the input at
// position + n * step, aligned without delay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace web {

class SongResampler {
  public:
    // Fills `frames` stereo frames (full scale 32768 in, 1.0 out) read from `stereo` (`available`
    // frames; silence beyond them, or over again from the start when `loop`) from `position`
    // on, `step` input frames per output frame; `position` moves on by frames * step.
    void read(const std::int16_t* stereo, std::size_t available, bool loop, double& position,
              double step, float* out, std::size_t frames);

  private:
    void prepare(double step);

    double step_ = 0;
    int taps_ = 0;   // input frames each output frame is made of
    int reach_ = 0;  // of them, those before the input frame at or before the position
    // The kernel by phase: row p holds the weights of the taps for an output frame p / kPhases
    // of an input frame past the first tap's centre (kPhases + 1 rows; between two rows the
    // weights are interpolated).
    std::vector<float> phases_;
};

}  // namespace web
