/*
 * Assembles PCX test images byte by byte: pcx_header lays out the 128-byte header, pcx_encode
 * run-length encodes a body, and pcx_file joins the two with an optional palette. ScratchDirectory
 * makes a temporary directory to write them into and removes it, with its contents, on
 * destruction.
 */
#include "support/pcx_fixture.h"

#include <cstdlib>
#include <fstream>

std::vector<std::uint8_t> pcx_header(const PcxLayout& layout) {
    std::vector<std::uint8_t> header(128, 0);
    // Header words are little-endian, low byte first.
    auto word = [&](int offset, std::uint16_t value) {
        header[offset] = static_cast<std::uint8_t>(value);
        header[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    header[0] = layout.manufacturer;
    header[1] = layout.version;
    header[2] = layout.encoding;
    header[3] = layout.bits_per_pixel;
    word(4, layout.x_min);
    word(6, layout.y_min);
    word(8, layout.x_max);
    word(10, layout.y_max);
    header[65] = layout.planes;
    // A zero bytes_per_line takes the picture width, so x_min 0 and x_max 9 give 10.
    const std::uint16_t bytes_per_line =
        layout.bytes_per_line != 0 ? layout.bytes_per_line
                                   : static_cast<std::uint16_t>(layout.x_max - layout.x_min + 1);
    word(66, bytes_per_line);
    return header;
}

std::vector<std::uint8_t> pcx_encode(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t run = 1;
        // Runs stop at 63 because the count sits in the low six bits of a 0xC0 byte.
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 63)
            ++run;
        // A lone byte of 0xC0 or more still needs a count byte, or a reader would take it for one;
        // {5, 5, 5, 0xC7} encodes as C3 05 C1 C7.
        if (run > 1 || bytes[i] >= 0xC0) {
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        }
        out.push_back(bytes[i]);
        i += run;
    }
    return out;
}

std::vector<std::uint8_t> pcx_file(const PcxLayout& layout, const std::vector<std::uint8_t>& body,
                                   const std::vector<std::uint8_t>& palette) {
    std::vector<std::uint8_t> file = pcx_header(layout);
    file.insert(file.end(), body.begin(), body.end());
    // A palette of any size other than 768 is left out, marker included.
    if (palette.size() == 768) {
        file.push_back(0x0C);
        file.insert(file.end(), palette.begin(), palette.end());
    }
    return file;
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the writable pattern in place and creates the directory.
    path_ = mkdtemp(pattern.data());
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // The error_code overload keeps removal failures from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name,
                             const std::vector<std::uint8_t>& bytes) const {
    // Each write replaces the whole file, and the stream closes at the end of the statement.
    std::ofstream(path_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void ScratchDirectory::write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
}
