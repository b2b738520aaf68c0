// The sound of a video encoded at its end: kept in a temporary file while the video
// renders. With --loudness it is brought to an integrated loudness (EBU R128, measured with
// libebur128) under a true-peak ceiling: at the end the gain is found, and the encoder then
// takes the sound with the gain and a true-peak limiter applied; without, it is given as it
// is. What the sound card hears is not touched.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "host/recording/encoder_module.h"

namespace host {

class SoundTrack;

// Loudness figures of a measured sound.
struct LoudnessFigures {
    double integrated_lufs = -70.0;  // -70 and below: silence
    double true_peak_dbtp = -200.0;
};

// The true-peak ceiling kept under, with room for what the sound encoder adds to peaks.
inline constexpr double kTruePeakCeilingDbtp = -1.0;

class LoudnessTrack : public SoundFeed {
  public:
    // `target_lufs` empty: the sound as it is.
    LoudnessTrack(SoundTrack& track, std::optional<double> target_lufs);
    ~LoudnessTrack() override;
    LoudnessTrack(const LoudnessTrack&) = delete;
    LoudnessTrack& operator=(const LoudnessTrack&) = delete;

    // Opens the temporary file; false with a message.
    bool open(std::string& error);
    // Moves the track's sound up to track frame `frames` into the file, measuring it.
    bool absorb(std::uint64_t frames);
    // After the last absorb: finds the gain (and checks the result). False with a message.
    bool finish(std::string& error);

    const LoudnessFigures& measured() const { return measured_; }
    const LoudnessFigures& final() const { return final_; }
    double gain_db() const { return gain_db_; }

    // The sound at the target loudness, from the start (after finish).
    void take(float* out, std::size_t frames) override;
    void flush() override {}

  private:
    struct Output;
    // Runs the whole sound through the gain and the limiter, measuring the result.
    bool measure_output(LoudnessFigures& figures, std::string& error);

    SoundTrack& track_;
    std::optional<double> target_;
    std::FILE* file_ = nullptr;
    std::uint64_t absorbed_ = 0;
    struct Meter;
    std::unique_ptr<Meter> meter_;
    std::unique_ptr<Output> output_;
    LoudnessFigures measured_;
    LoudnessFigures final_;
    double gain_db_ = 0.0;
};

}  // namespace host
