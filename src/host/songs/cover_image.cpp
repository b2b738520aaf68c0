/*
 * Decodes cover art into the packed RGB Picture used by the display, choosing TurboJPEG or libpng
 * by the leading bytes and refusing pictures over 8192 pixels a side. folder_cover_path finds a
 * cover file beside the songs, and load_cover_file reads a whole file before decoding it.
 */
#include "host/songs/cover_image.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace host {
namespace {

// Caps the decode buffer at 8192 * 8192 * 3 bytes, about 200 MB.
constexpr int kLargestSide = 8192;

bool decode_jpeg(const std::uint8_t* data, std::size_t size, Picture& out) {
    struct Closer {
        void operator()(void* handle) const { tjDestroy(handle); }
    };
    const std::unique_ptr<void, Closer> handle(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    // The size check guards the narrowing to unsigned long, which TurboJPEG takes and which can be
    // 32 bits wide. The header is read first, so the size limit applies before any buffer is
    // allocated.
    if (!handle || size > 0xFFFFFFFFu ||
        tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
        return false;
    }
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // Pitch 0 means rows are packed at width * 3 bytes.
    return tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), out.rgb.data(),
                         width, 0, height, TJPF_RGB, 0) == 0;
}

bool decode_png(const std::uint8_t* data, std::size_t size, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, data, size) == 0) {
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kLargestSide ||
        image.height > kLargestSide) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // Transparent parts show on black, as the panel is.
    const png_color black{0, 0, 0};
    return png_image_finish_read(&image, &black, out.rgb.data(), 0, nullptr) != 0;
}

std::string lower(std::string text) {
    for (char& c : text) {
        // Cast to unsigned char, since tolower on a negative char value is undefined.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

bool decode_cover(const std::uint8_t* data, std::size_t size, Picture& out) {
    bool decoded = false;
    // JPEG data begins with the start-of-image marker FF D8, and PNG data with 89h followed by
    // "PNG".
    if (size > 3 && data[0] == 0xFF && data[1] == 0xD8) {
        decoded = decode_jpeg(data, size, out);
    } else if (size > 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') {
        decoded = decode_png(data, size, out);
    }
    if (!decoded) {
        // Clears any partly filled picture, so a failure leaves `out` empty.
        out = Picture{};
    }
    return decoded;
}

std::string folder_cover_path(const std::string& directory) {
    // With the error_code overloads, an unreadable directory yields no entries rather than
    // throwing.
    std::error_code ec;
    std::vector<std::filesystem::path> entries;
    for (const auto& entry :
         std::filesystem::directory_iterator(directory.empty() ? "." : directory, ec)) {
        entries.push_back(entry.path());
    }
    // Sorting fixes which of several names differing only in letter case is found first.
    std::sort(entries.begin(), entries.end());
    // Name order decides first: cover.jpg wins over folder.jpg wherever the two sort.
    for (const char* name : {"cover.jpg", "folder.jpg", "cover.png"}) {
        for (const std::filesystem::path& path : entries) {
            if (lower(path.filename().string()) == name &&
                std::filesystem::is_regular_file(path, ec)) {
                return path.string();
            }
        }
    }
    return {};
}

bool load_cover_file(const std::string& path, Picture& out) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    // A file that failed to open is neither good nor at end, so nothing is decoded and the result
    // is false.
    return file.good() || file.eof() ? decode_cover(bytes.data(), bytes.size(), out) : false;
}

}  // namespace host
