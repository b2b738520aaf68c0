#include "host/sound/module_file.h"

#include <libopenmpt/libopenmpt.h>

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

class ModuleFile : public AudioFile {
  public:
    explicit ModuleFile(openmpt_module* module) : module_(module) {
        format_.codec = kModuleCodec;
        format_.rate = kModuleRate;
        format_.channels = 2;
        const double seconds = openmpt_module_get_duration_seconds(module_);
        frames_ = seconds > 0 ? static_cast<std::uint64_t>(std::llround(seconds * kModuleRate)) : 0;
    }
    ~ModuleFile() override { openmpt_module_destroy(module_); }
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames) {
            const std::size_t made = openmpt_module_read_interleaved_float_stereo(
                module_, static_cast<std::int32_t>(kModuleRate), frames - done, out + done * 2);
            if (made == 0)
                break;
            done += made;
        }
        return done;
    }
    // The module goes to a row; the frames from that row to `frame` are rendered and dropped.
    bool seek(std::uint64_t frame) override {
        if (frame > frames_)
            return false;
        const double wanted = static_cast<double>(frame) / kModuleRate;
        double at = openmpt_module_set_position_seconds(module_, wanted);
        for (double back = 0.05; at > wanted && back < 2 * wanted + 1; back *= 2)
            at = openmpt_module_set_position_seconds(module_, std::max(0.0, wanted - back));
        auto skip = static_cast<std::uint64_t>(
            std::max<long long>(0, std::llround((wanted - at) * kModuleRate)));
        while (skip > 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(skip, kSkipFrames));
            if (read(skip_.data(), n) < n)
                break;
            skip -= n;
        }
        return true;
    }

  private:
    static constexpr std::size_t kSkipFrames = 1024;
    openmpt_module* module_;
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
        {"play.at_end", "stop"}, {"seek.sync_samples", "1"}, {nullptr, nullptr}};
    int code = 0;
    const char* message = nullptr;
    openmpt_module* module = openmpt_module_create_from_memory2(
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
