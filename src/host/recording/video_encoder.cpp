/*
 * Wraps an encoder backend supplied by a separately built module. The first open loads the module
 * with dlopen from up to three paths, asks its entry point for a backend of
 * kEncoderInterfaceVersion, and keeps that backend in this object for later opens. The module
 * search runs once per process, and its result (the entry point or a failure message) stays in
 * function statics, so a missing module gives the same message on every open. The other calls
 * forward to the backend, guarded by open_ or by a null check when no backend exists.
 */
#include "host/recording/video_encoder.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace host {
namespace {

// The places the module is looked for: beside the program (a build tree), where it is
// installed relative to the program (an installation moved elsewhere), then where it is
// installed.
std::vector<std::string> module_paths() {
    std::vector<std::string> paths;
    std::error_code failed;
    // Reading /proc/self/exe gives the running program's path on Linux; if it fails, only the
    // installed directory is searched.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed) {
        const std::filesystem::path directory = program.parent_path();
        paths.push_back((directory / kEncoderModuleFile).string());
        paths.push_back((directory / MORVANE_MODULE_DIR_FROM_BIN / kEncoderModuleFile).string());
    }
    paths.push_back(std::string(MORVANE_MODULE_DIR) + "/" + kEncoderModuleFile);
    return paths;
}

// The module's entry point, loaded once and kept for the rest of the run; null with `error`
// set when there is none.
CreateEncoder load_module(std::string& error) {
    // Function statics make the search run on the first call only; every later call, from any
    // VideoEncoder, reuses `create` or `failure`.
    static CreateEncoder create = nullptr;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        for (const std::string& path : module_paths()) {
            // Missing paths are skipped, but the first existing file ends the search whether it
            // loads or not, so an unloadable module beside the program stops the search before the
            // installed one.
            if (!std::filesystem::exists(path))
                continue;
            // RTLD_NOW resolves every symbol now, so unresolved dependencies fail here with
            // dlerror's text.
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr) {
                failure = dlerror();
                break;
            }
            create = reinterpret_cast<CreateEncoder>(dlsym(module, kEncoderModuleEntry));
            if (create == nullptr)
                failure = path + ": not a video module of this program";
            break;
        }
        // Reached with `failure` still empty only when none of the paths existed.
        if (create == nullptr && failure.empty())
            failure = std::string("no ") + kEncoderModuleFile + " beside the program or in " +
                      MORVANE_MODULE_DIR;
    }
    // Runs on every call, not just the first, so each caller's `error` receives the cached
    // message.
    if (create == nullptr)
        error = "video encoding is not available: " + failure;
    return create;
}

const std::string kNoError;

}  // namespace

bool is_encoded_video_path(const std::string& path) {
    return container_for(path) != nullptr;
}

VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder() {
    close();
}

bool VideoEncoder::open(const std::string& path, int width, int height, int fps,
                        VideoQuality quality, SoundFeed* sound, const VideoExtras& extras,
                        std::string& error) {
    // Closing first finishes any earlier file; the backend is kept and reused.
    close();
    if (backend_ == nullptr) {
        const CreateEncoder create = load_module(error);
        if (create == nullptr)
            return false;
        // A null result leaves backend_ null, so the next open calls the entry point again.
        backend_.reset(create(kEncoderInterfaceVersion));
        if (backend_ == nullptr) {
            error = std::string("video encoding is not available: ") + kEncoderModuleFile +
                    " was built for another version of the program";
            return false;
        }
    }
    open_ = backend_->open(path, width, height, fps, quality, sound, extras, error);
    return open_;
}

bool VideoEncoder::write_frame(const Picture& picture) {
    return open_ && backend_->write_frame(picture);
}

void VideoEncoder::set_chapters(const std::vector<Chapter>& chapters) {
    if (open_) {
        backend_->set_chapters(chapters);
    }
}

// Reads the backend even after close, so the last file's count stays available.
std::uint64_t VideoEncoder::frames_written() const {
    return backend_ != nullptr ? backend_->frames_written() : 0;
}

// With a backend, close is forwarded even when nothing is open, so the backend decides what a
// repeated close returns.
bool VideoEncoder::close() {
    if (backend_ == nullptr)
        return true;
    open_ = false;
    return backend_->close();
}

// kNoError lets the returned reference outlive the call when no backend exists.
const std::string& VideoEncoder::error() const {
    return backend_ != nullptr ? backend_->error() : kNoError;
}

}  // namespace host
