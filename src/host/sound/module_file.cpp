#include "host/sound/module_file.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace host {

namespace {

// Modules are small; a larger file is not loaded into memory whole.
constexpr std::uint64_t kLargestModule = 64 * 1024 * 1024;

bool read_bytes(const std::string& path, std::size_t count, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.resize(count);
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return in.gcount() == static_cast<std::streamsize>(count);
}

// The frames one pass through the song gives, counted by rendering it with every channel
// muted: the ticks come as when it is heard, but nothing is mixed (some 20 times faster).
// libopenmpt's own duration is timed apart from its rendering and differs from it by up to
// 75 ms (a tempo set on the first row, ticks rounded at another rate). The module is back
// at its start and its channels as they were; 0 when the channels cannot be muted or the
// song lasts longer than a disc can (its stated duration then serves).
std::uint64_t counted_frames(openmpt_module_ext* ext, openmpt_module* module) {
    constexpr std::uint64_t kMostFrames = std::uint64_t{256} * 60 * kModuleRate;
    openmpt_module_ext_interface_interactive interactive{};
    if (openmpt_module_ext_get_interface(ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive,
                                         sizeof interactive) == 0)
        return 0;
    const int channels = std::max(0, openmpt_module_get_num_channels(module));
    std::vector<int> muted(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        muted[static_cast<std::size_t>(c)] = interactive.get_channel_mute_status(ext, c);
        interactive.set_channel_mute_status(ext, c, 1);
    }
    constexpr std::size_t kBlockFrames = 4096;
    std::vector<float> block(kBlockFrames * 2);
    std::uint64_t frames = 0;
    for (std::size_t made;
         frames <= kMostFrames &&
         (made = openmpt_module_read_interleaved_float_stereo(
              module, static_cast<std::int32_t>(kModuleRate), kBlockFrames, block.data())) > 0;)
        frames += made;
    for (int c = 0; c < channels; ++c)
        interactive.set_channel_mute_status(ext, c, muted[static_cast<std::size_t>(c)]);
    openmpt_module_set_position_seconds(module, 0.0);
    return frames <= kMostFrames ? frames : 0;
}

// One pass through the song; reads give exactly its length in frames (silence, should the
// song end sooner than counted).
class ModuleFile : public AudioFile {
  public:
    explicit ModuleFile(openmpt_module_ext* ext)
        : ext_(ext), module_(openmpt_module_ext_get_module(ext)) {
        format_.codec = kModuleCodec;
        format_.rate = kModuleRate;
        format_.channels = 2;
        frames_ = counted_frames(ext_, module_);
        if (frames_ == 0) {
            // libopenmpt's duration, timed once the mixer runs at the rate played.
            float none[2];
            openmpt_module_read_interleaved_float_stereo(
                module_, static_cast<std::int32_t>(kModuleRate), 0, none);
            const double seconds = openmpt_module_get_duration_seconds(module_);
            frames_ =
                seconds > 0 ? static_cast<std::uint64_t>(std::llround(seconds * kModuleRate)) : 0;
        }
    }
    ~ModuleFile() override { openmpt_module_ext_destroy(ext_); }
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    std::size_t read(float* out, std::size_t frames) override {
        frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, frames_ - position_));
        std::size_t done = 0;
        while (done < frames && !ended_) {
            const std::size_t made = openmpt_module_read_interleaved_float_stereo(
                module_, static_cast<std::int32_t>(kModuleRate), frames - done, out + done * 2);
            ended_ = made == 0;
            done += made;
        }
        std::fill(out + done * 2, out + frames * 2, 0.0f);
        position_ += frames;
        return frames;
    }
    // The module goes to a row; the frames from that row to `frame` are rendered and dropped.
    bool seek(std::uint64_t frame) override {
        if (frame > frames_)
            return false;
        const double wanted = static_cast<double>(frame) / kModuleRate;
        double at = openmpt_module_set_position_seconds(module_, wanted);
        for (double back = 0.05; at > wanted && back < 2 * wanted + 1; back *= 2)
            at = openmpt_module_set_position_seconds(module_, std::max(0.0, wanted - back));
        ended_ = false;
        position_ = std::min<std::uint64_t>(frames_, static_cast<std::uint64_t>(std::max<long long>(
                                                         0, std::llround(at * kModuleRate))));
        auto skip = frame > position_ ? frame - position_ : 0;
        while (skip > 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(skip, kSkipFrames));
            if (read(skip_.data(), n) < n)
                break;
            skip -= n;
        }
        position_ = frame;
        return true;
    }

  private:
    static constexpr std::size_t kSkipFrames = 1024;
    openmpt_module_ext* ext_;
    openmpt_module* module_;      // belongs to ext_
    std::uint64_t position_ = 0;  // the frame the next read gives
    bool ended_ = false;          // the song ended: silence up to the length
    std::vector<float> skip_ = std::vector<float>(kSkipFrames * 2);
};

}  // namespace

std::unique_ptr<AudioFile> open_module_file(const std::string& path, std::uint64_t size,
                                            std::string& error) {
    const std::size_t probe_size = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, openmpt_probe_file_header_get_recommended_size()));
    std::vector<char> bytes;
    if (probe_size == 0 || !read_bytes(path, probe_size, bytes))
        return nullptr;
    const int probe = openmpt_probe_file_header(
        OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, bytes.data(), bytes.size(), size,
        openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr);
    if (probe != OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS)
        return nullptr;
    if (size > kLargestModule) {
        error = path + ": too large for a tracker module";
        return nullptr;
    }
    if (!read_bytes(path, static_cast<std::size_t>(size), bytes)) {
        error = path + ": cannot be read";
        return nullptr;
    }
    // Played once to its end, with no fade after it; a seek into a row plays the notes that
    // sound there.
    const openmpt_module_initial_ctl controls[] = {
        {"play.at_end", "stop"},
        {"seek.sync_samples", "1"},
        {"load.skip_subsongs_init", "1"},  // its length is counted instead (ModuleFile)
        {nullptr, nullptr}};
    int code = 0;
    const char* message = nullptr;
    openmpt_module_ext* module = openmpt_module_ext_create_from_memory(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, &code, &message, controls);
    if (module == nullptr) {
        error = path + ": cannot be decoded (a tracker module libopenmpt cannot load" +
                (message != nullptr && *message != '\0' ? std::string(": ") + message : "") + ")";
        openmpt_free_string(message);
        return nullptr;
    }
    openmpt_free_string(message);
    return std::make_unique<ModuleFile>(module);
}

}  // namespace host
