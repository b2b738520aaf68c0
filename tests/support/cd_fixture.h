// A small audio disc for the CD drive tests, and a sink that keeps what the drive played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/cd/cd_disc.h"
#include "pc/cd/cd_drive.h"

// Tracks of the given lengths in sectors, track 1 at 00:02.00, each next one right after.
// Its audio says where it was read: the left channel is the sample frame position modulo
// 4096 over 4096, the right channel the track number over 100.
class FakeDisc : public pc::AudioDisc {
  public:
    explicit FakeDisc(std::vector<std::uint32_t> lengths) {
        std::uint32_t sector = pc::kCdFirstTrackSector;
        for (const std::uint32_t length : lengths) {
            starts_.push_back(sector);
            sector += length;
        }
        lead_out_ = sector;
    }
    int track_count() const override { return static_cast<int>(starts_.size()); }
    std::uint32_t track_start(int track) const override { return starts_.at(track - 1); }
    std::uint32_t lead_out() const override { return lead_out_; }
    void read_audio(std::uint64_t position, float* out, std::size_t frames) override {
        for (std::size_t i = 0; i < frames; ++i, ++position) {
            const auto sector = static_cast<std::uint32_t>(position / pc::kCdSamplesPerSector);
            int track = 0;
            for (std::size_t t = 0; t < starts_.size() && sector < lead_out_; ++t) {
                if (starts_[t] <= sector)
                    track = static_cast<int>(t) + 1;
            }
            out[2 * i] = track == 0 ? 0.0f : static_cast<float>(position % 4096) / 4096.0f;
            out[2 * i + 1] = static_cast<float>(track) / 100.0f;
        }
    }

  private:
    std::vector<std::uint32_t> starts_;
    std::uint32_t lead_out_ = 0;
};

class RecordingSink : public pc::CdAudioSink {
  public:
    void cd_audio(const float* frames, std::size_t count) override {
        samples.insert(samples.end(), frames, frames + 2 * count);
    }
    std::size_t frame_count() const { return samples.size() / 2; }
    float left(std::size_t frame) const { return samples.at(2 * frame); }
    float right(std::size_t frame) const { return samples.at(2 * frame + 1); }
    std::vector<float> samples;
};
