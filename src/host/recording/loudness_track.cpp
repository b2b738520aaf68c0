/*
 * Keeps the recording's stereo sound in a temporary file while the video renders and hands it to
 * the encoder afterwards, either unchanged or with one gain and a true-peak limiter applied. open
 * makes the file, plus an integrated-loudness meter when there is a target. absorb pulls frames
 * from the SoundTrack, meters them and appends them to the file. finish picks the gain, checks it
 * by running the whole file through the gain and the limiter, and then sets up the Output that
 * take reads from the file's start. The calls must come in that order: take before finish gives
 * silence.
 */
#include "host/recording/loudness_track.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/recording/sound_track.h"
#include "host/recording/true_peak_limiter.h"

namespace host {
namespace {

// The same 48000 frames per second as Recording's track; the meter is set up for this rate and for
// two channels.
constexpr unsigned kRate = 48000;
// Frames moved per read or write: 4096 interleaved stereo float frames, 32 KiB.
constexpr std::size_t kChunk = 4096;
// Kept a little under the ceiling: lossy sound encoders raise some peaks.
constexpr double kLimiterMarginDb = 0.6;
// How close to the target the result must come before the gain is left as it is.
constexpr double kToleranceLu = 0.1;

// Decibels to a linear amplitude factor: -1.6 dB gives about 0.832, +6 dB about 1.995, and 0 dB
// exactly 1.
float decibels_to_gain(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

}  // namespace

// Owns one libebur128 state for two channels at kRate. A failed init leaves state null; every
// member checks for that, and callers test it to report an error.
struct LoudnessTrack::Meter {
    ebur128_state* state = nullptr;
    explicit Meter(int mode) : state(ebur128_init(2, kRate, mode)) {}
    ~Meter() {
        if (state != nullptr) {
            ebur128_destroy(&state);
        }
    }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;
    void add(const float* frames, std::size_t count) {
        if (state != nullptr && count > 0) {
            ebur128_add_frames_float(state, frames, count);
        }
    }
    LoudnessFigures figures() const {
        LoudnessFigures figures;
        double loudness = 0.0;
        // Integrated loudness keeps the -70 default when the library reports failure or a
        // non-finite value, so finish then treats the sound as silence.
        if (state != nullptr && ebur128_loudness_global(state, &loudness) == EBUR128_SUCCESS &&
            std::isfinite(loudness)) {
            figures.integrated_lufs = loudness;
        }
        double peak = 0.0;
        // True peak is read only when the meter was made with that mode; it is the louder of the
        // two channels, as a linear amplitude.
        if (state != nullptr && (state->mode & EBUR128_MODE_TRUE_PEAK) == EBUR128_MODE_TRUE_PEAK) {
            double channel = 0.0;
            for (unsigned c = 0; c < 2; ++c) {
                if (ebur128_true_peak(state, c, &channel) == EBUR128_SUCCESS) {
                    peak = std::max(peak, channel);
                }
            }
            // Linear peak to dBTP: 0.5 gives about -6.02, and no peak at all keeps the -200 floor
            // instead of taking log10(0).
            figures.true_peak_dbtp = peak > 0.0 ? 20.0 * std::log10(peak) : -200.0;
        }
        return figures;
    }
};

// Reads the kept sound from its start and gives it with the gain and the limiter.
struct LoudnessTrack::Output {
    // `limit` false: the sound as it is (times the gain).
    Output(std::FILE* file, std::uint64_t frames, float gain, bool limit)
        : file(file),
          frames(frames),
          gain(gain),
          limit(limit),
          limiter(decibels_to_gain(kTruePeakCeilingDbtp - kLimiterMarginDb)) {
        // Each Output reads from the file's start, so making a new one restarts the sound.
        std::rewind(file);
    }
    // Fills `out` with the next `count` frames (silence past the end).
    void next(float* out, std::size_t count) {
        // Without the limiter there is no delay to make up, so frames go straight from the file.
        if (!limit) {
            for (std::size_t i = 0; i < count; ++i) {
                read_frame(&out[2 * i]);
            }
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            // The limiter lags by kDelay frames: it is fed that many more, silence at the end.
            while (skipped < static_cast<std::uint64_t>(TruePeakLimiter::kDelay)) {
                float frame[2];
                read_frame(frame);
                float dropped[2];
                // The limiter's first kDelay outputs come from the zeros its delay starts with, so
                // they are thrown away and the first frame given out is the file's first frame.
                limiter.process(frame, dropped);
                ++skipped;
            }
            float frame[2];
            read_frame(frame);
            // Past the file's end read_frame gives silence, which pushes the last kDelay real
            // frames out of the limiter.
            limiter.process(frame, &out[2 * i]);
        }
    }
    void read_frame(float* frame) {
        // read counts frames handed out against frames, the absorbed length; anything beyond that
        // is silence and the file is not touched.
        if (read >= frames) {
            frame[0] = frame[1] = 0.0f;
            return;
        }
        // Refills once the chunk is used up, asking for no more than the frames still due.
        if (cursor == filled) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, frames - read));
            chunk.resize(want * 2);
            filled = std::fread(chunk.data(), sizeof(float) * 2, want, file);
            // A short read leaves the rest of the chunk as zeros, and the chunk still counts as
            // full, so those frames come out as silence.
            std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(filled * 2), chunk.end(), 0.0f);
            filled = want;
            cursor = 0;
        }
        // The gain is applied here, before the limiter sees the frame.
        frame[0] = chunk[cursor * 2] * gain;
        frame[1] = chunk[cursor * 2 + 1] * gain;
        ++cursor;
        ++read;
    }

    std::FILE* file;
    std::uint64_t frames;
    float gain;
    bool limit;
    TruePeakLimiter limiter;
    std::vector<float> chunk;
    // cursor is the next frame in chunk; filled is how many frames the chunk holds.
    std::size_t cursor = 0, filled = 0;
    std::uint64_t read = 0;
    // Frames fed to the limiter only to fill its delay, up to kDelay.
    std::uint64_t skipped = 0;
};

LoudnessTrack::LoudnessTrack(SoundTrack& track, std::optional<double> target_lufs)
    : track_(track), target_(target_lufs) {}

LoudnessTrack::~LoudnessTrack() {
    // Output holds the FILE pointer, so it is destroyed before the file is closed.
    output_.reset();
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool LoudnessTrack::open(std::string& error) {
    // A tmpfile is removed by the system once it is closed or the program exits normally.
    file_ = std::tmpfile();
    if (target_) {
        // Only a loudness target needs the meter; passing the sound on as it is needs just the
        // file.
        meter_ = std::make_unique<Meter>(EBUR128_MODE_I);
    }
    if (file_ == nullptr || (meter_ && meter_->state == nullptr)) {
        error = "cannot keep the sound to measure its loudness (no temporary file)";
        return false;
    }
    return true;
}

// Pulls track frames until absorbed_ reaches `frames`, counted from the track's start. A value at
// or below absorbed_ does nothing, so repeated calls with the same end are harmless.
bool LoudnessTrack::absorb(std::uint64_t frames) {
    std::vector<float> chunk;
    while (absorbed_ < frames) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, frames - absorbed_));
        chunk.resize(count * 2);
        track_.take(chunk.data(), count);
        if (meter_) {
            meter_->add(chunk.data(), count);
        }
        // On a short write absorbed_ is not advanced for this chunk, and the whole absorb fails.
        if (std::fwrite(chunk.data(), sizeof(float) * 2, count, file_) != count) {
            return false;
        }
        absorbed_ += count;
    }
    return true;
}

bool LoudnessTrack::measure_output(LoudnessFigures& figures, std::string& error) {
    // A fresh meter for each pass, with true peak, so every attempt is measured on its own.
    Meter meter(EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (meter.state == nullptr) {
        error = "out of memory";
        return false;
    }
    // Same gain and limiter as the final Output, so the figures describe what the encoder will
    // get.
    Output output(file_, absorbed_, decibels_to_gain(gain_db_), true);
    std::vector<float> chunk(kChunk * 2);
    // Exactly absorbed_ frames are measured, and the last chunk is the remainder: 10000 frames
    // give 4096, 4096 and 1808.
    for (std::uint64_t done = 0; done < absorbed_; done += kChunk) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, absorbed_ - done));
        output.next(chunk.data(), count);
        meter.add(chunk.data(), count);
    }
    figures = meter.figures();
    return true;
}

bool LoudnessTrack::finish(std::string& error) {
    if (std::fflush(file_) != 0) {
        error = "cannot keep the sound to measure its loudness (temporary file)";
        return false;
    }
    if (!target_) {
        output_ = std::make_unique<Output>(file_, absorbed_, 1.0f, false);
        return true;
    }
    // The meter saw every absorbed frame, so this is the loudness as recorded; it is freed because
    // no frames follow.
    measured_ = meter_->figures();
    meter_.reset();
    // The -70 default the meter leaves when it has no value also falls here.
    if (measured_.integrated_lufs <= -70.0) {
        // Silence: nothing to bring up.
        gain_db_ = 0.0;
        final_ = measured_;
    } else {
        // The gain that reaches the target; where the limiter takes some loudness off, a
        // little more, found again from the result.
        gain_db_ = *target_ - measured_.integrated_lufs;
        // At most four passes over the whole file; the last result stands even if it is still off
        // target.
        constexpr int kAttempts = 4;
        for (int attempt = 1;; ++attempt) {
            if (!measure_output(final_, error)) {
                return false;
            }
            // Example: recorded at -30 LUFS with a target of -16, the first gain is +14 dB; if the
            // limiter leaves -16.4, the miss of 0.4 LU exceeds 0.1, so the next pass tries +14.4
            // dB.
            const double miss = *target_ - final_.integrated_lufs;
            if (std::fabs(miss) <= kToleranceLu || attempt == kAttempts) {
                break;
            }
            gain_db_ += miss;
        }
    }
    // Made after the measuring passes, so it rewinds the file last and the encoder's reads start
    // at frame 0; silence also goes through the limiter, at 0 dB.
    output_ = std::make_unique<Output>(file_, absorbed_, decibels_to_gain(gain_db_), true);
    return true;
}

void LoudnessTrack::take(float* out, std::size_t frames) {
    // Before finish, or after a failed one, the encoder gets silence.
    if (output_ == nullptr) {
        std::fill_n(out, frames * 2, 0.0f);
        return;
    }
    output_->next(out, frames);
}

}  // namespace host
