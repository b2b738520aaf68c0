// Builds small PCX files and scratch directories for the palette and picture tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct PcxLayout {
    std::uint8_t manufacturer = 0x0A;
    std::uint8_t version = 5;
    std::uint8_t encoding = 1;
    std::uint8_t bits_per_pixel = 8;
    std::uint16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    std::uint8_t planes = 1;
    std::uint16_t bytes_per_line = 0;  // 0: x_max - x_min + 1
};

// The 128-byte header of `layout`.
std::vector<std::uint8_t> pcx_header(const PcxLayout& layout);
// Run-length encodes `bytes` the way PCX writers do (runs of up to 63, every byte of 0xC0
// or more as a run).
std::vector<std::uint8_t> pcx_encode(const std::vector<std::uint8_t>& bytes);
// Header + body (+ the 0x0C marker and the palette when `palette` holds 768 bytes).
std::vector<std::uint8_t> pcx_file(const PcxLayout& layout, const std::vector<std::uint8_t>& body,
                                   const std::vector<std::uint8_t>& palette = {});

// A fresh directory under the system's temporary directory, removed with the object.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    void write(const std::string& name, const std::string& text) const;

  private:
    std::filesystem::path path_;
};
