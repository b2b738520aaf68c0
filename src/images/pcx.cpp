/*
 * Decodes 8-bit PCX pictures into a frame. pcx_decode opens the file and hands it to
 * pcx_decode_stream, which checks the 128-byte header and may take the 256-colour palette from the
 * file's last 768 bytes. It then pulls scan lines through ByteReader and places them at the left,
 * or centred, starting at the header's top row. The options set by pcx_set_options stay set until
 * reset_pcx. The spare picture serves as ByteReader's block buffer, so each decode overwrites it
 * unless it is the target.
 */
#include "images/pcx.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "effects/pictures.h"
#include "pc/machine/services.h"
#include "screens/screens.h"

namespace {

constexpr int kHeaderSize = 128;
constexpr int kPaletteSize = 768;
constexpr int kLastRow = kVisibleRows - 1;      // 199
constexpr int kLastColumn = kPictureWidth - 1;  // 319
constexpr std::uint8_t kManufacturer = 0x0A;
// A byte at or above this starts a run: its low six bits count the repeats of the byte that
// follows.
constexpr std::uint8_t kRunMarker = 0xC0;

struct PcxOptions {
    bool read_palette = false;
    bool centre = false;
};
PcxOptions options;

// Little-endian 16-bit value: the bytes 0x40, 0x01 give 320.
std::uint16_t word_at(const std::uint8_t* bytes, int offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Reads the file in blocks through a caller's buffer and undoes the run-length encoding.
// Past the end of the file (or after a read error) every byte is 0.
class ByteReader {
  public:
    ByteReader(std::FILE* file, std::uint8_t* buffer, std::size_t capacity, bool encoded)
        : file_(file), buffer_(buffer), capacity_(capacity), encoded_(encoded) {}

    // A run byte such as 0xC3 reads one more raw byte and yields it three times in all, once now
    // and then from run_left_. A count of 0 still yields the value once. With encoding off, every
    // raw byte passes through unchanged, run markers included.
    std::uint8_t next() {
        if (run_left_ > 0) {
            --run_left_;
            return run_value_;
        }
        const std::uint8_t byte = raw();
        if (!encoded_ || byte < kRunMarker)
            return byte;
        const int count = byte & 0x3F;
        run_value_ = raw();
        run_left_ = count > 0 ? count - 1 : 0;
        return run_value_;
    }

    // Nothing left but the zeros that follow the end of the file.
    bool exhausted() const { return run_left_ == 0 && position_ == length_ && at_end_; }

  private:
    // Refills the whole buffer once it is used up. A read that returns nothing sets at_end_ for
    // good, so every later call returns 0 without touching the file.
    std::uint8_t raw() {
        if (position_ == length_) {
            if (at_end_)
                return 0;
            length_ = std::fread(buffer_, 1, capacity_, file_);
            position_ = 0;
            if (length_ == 0) {
                at_end_ = true;
                return 0;
            }
        }
        return buffer_[position_++];
    }

    std::FILE* file_;
    std::uint8_t* buffer_;
    std::size_t capacity_;
    bool encoded_;
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    bool at_end_ = false;
    std::uint8_t run_value_ = 0;
    int run_left_ = 0;
};

// The last 768 bytes of the file, 8-bit to 6-bit; the palette is untouched unless all
// of them can be read. The read position is kept.
void read_palette(std::FILE* file, std::uint8_t* palette) {
    const long position = std::ftell(file);
    if (position < 0)
        return;
    std::uint8_t bytes[kPaletteSize];
    bool complete = false;
    if (std::fseek(file, -kPaletteSize, SEEK_END) == 0) {
        complete = std::fread(bytes, 1, kPaletteSize, file) == kPaletteSize;
    }
    std::fseek(file, position, SEEK_SET);
    if (!complete)
        return;
    // Dropping two bits turns 8-bit into 6-bit: 255 becomes 63, and 130 becomes 32.
    for (int i = 0; i < kPaletteSize; ++i)
        palette[i] = static_cast<std::uint8_t>(bytes[i] >> 2);
}

// Used when the caller decodes into the spare picture itself.
std::uint8_t fallback_buffer[4096];

}  // namespace

PcxResult pcx_decode_stream(std::FILE* file, std::uint8_t* picture, std::uint8_t* palette) {
    std::uint8_t header[kHeaderSize];
    if (std::fread(header, 1, kHeaderSize, file) != kHeaderSize)
        return PcxResult::too_short;

    const std::uint8_t version = header[1];
    const std::uint8_t encoding = header[2];
    int planes = header[65];
    if (header[0] != kManufacturer ||
        (version != 0 && version != 2 && version != 3 && version != 5) || encoding > 1 ||
        planes > 4) {
        return PcxResult::illegal_header;
    }
    if (planes == 0)
        planes = 1;
    // Bits per pixel times planes. Only a depth of 8 decodes any rows below.
    const int depth = header[3] * planes;

    if (options.read_palette && (version == 2 || version == 5) && depth == 8) {
        read_palette(file, palette);
    }

    // Spans and positions in 32-bit arithmetic: any header value is placed safely.
    const std::int32_t x_min = word_at(header, 4);
    const std::int32_t y_min = word_at(header, 6);
    const std::int32_t x_span = word_at(header, 8) - x_min;
    const std::int32_t y_span = word_at(header, 10) - y_min;
    const std::int32_t bytes_per_line = word_at(header, 66);

    std::int32_t left = 0;
    // Without centring, the picture starts at column 0 whatever x_min is. A 200-pixel-wide picture
    // (x_span 199) centres at (319 - 199) / 2 = 60. Pictures 319 or more pixels wide stay at 0.
    if (options.centre && x_span < kLastColumn)
        left = (kLastColumn - x_span) / 2;
    std::int32_t top = y_min;
    if (options.centre && y_span < kLastRow)
        top = (kLastRow - y_span) / 2;

    // Columns of the frame a row writes: pixels left .. left + count - 1, cut at 319.
    const std::int32_t pixels = std::clamp<std::int32_t>(x_span + 1, 0, bytes_per_line);
    // pixels is the row width the file keeps, at most bytes_per_line; shown is how many of those
    // fit between left and column 319. For example, x_span 199, bytes_per_line 200 and left 60
    // give pixels 200 and shown 200.
    const std::int32_t shown = std::clamp<std::int32_t>(kPictureWidth - left, 0, pixels);

    // Decoding into the spare picture would let the reader overwrite its own output, so the small
    // fallback buffer is used instead.
    const bool into_spare = picture == spare_picture;
    ByteReader reader(file, into_spare ? fallback_buffer : spare_picture,
                      into_spare ? sizeof fallback_buffer : std::size_t{kPictureSize},
                      encoding == 1);

    std::int32_t row = top;
    for (std::int32_t rows_left = y_span + 1; row <= kLastRow && rows_left > 0;
         ++row, --rows_left) {
        // At other depths the row still advances but no input is read, so only the last-row
        // clearing below can change the picture.
        if (depth != 8)
            continue;
        std::uint8_t* const line = picture + row * kPictureWidth + (shown > 0 ? left : 0);
        // Once the file is used up, the remaining rows are written black without calling the
        // reader.
        if (reader.exhausted()) {
            std::memset(line, 0, static_cast<std::size_t>(shown));
            continue;
        }
        std::int32_t column = 0;
        for (; column < shown; ++column)
            line[column] = reader.next();
        // The row's bytes beyond what is shown are read and dropped, so the next row starts at its
        // own scan line.
        for (; column < bytes_per_line; ++column)
            reader.next();
    }
    // A picture that ends above the last visible row leaves that row black.
    if (row < kVisibleRows) {
        std::memset(picture + kLastRow * kPictureWidth, 0, kPictureWidth);
    }
    return PcxResult::decoded;
}

void pcx_decode(const char* file_name, std::uint8_t* picture, std::uint8_t* palette) {
    std::FILE* const file = dos_fopen(file_name, "rb");
    if (file == nullptr)
        return;
    const PcxResult result = pcx_decode_stream(file, picture, palette);
    std::fclose(file);
    if (result == PcxResult::decoded)
        return;
    text_goto(0, 23);
    cprintf(result == PcxResult::too_short ? "PCX file too short" : "Illegal PCX header");
    dos_exit(1);
}

// Options only ever switch on, except that "e255", or any larger number since it is capped at 255,
// turns palette reading off. A bare "-e" counts as 0 and turns it on, and "-e0 -c" turns both on.
void pcx_set_options(const char* text) {
    if (text == nullptr)
        return;
    const char* p = text;
    while (*p != '\0') {
        while (*p == ' ')
            ++p;
        if (*p != '-' && *p != '/') {
            while (*p != '\0' && *p != ' ')
                ++p;  // not an option: passed over
            continue;
        }
        ++p;
        // A lone "-" at the end of the text gives the letter '\0', which matches no option, and p
        // is never moved past the terminator.
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        if (*p != '\0')
            ++p;
        if (letter == 'e') {
            long number = 0;
            while (std::isdigit(static_cast<unsigned char>(*p))) {
                number = std::min(number * 10 + (*p - '0'), 255L);
                ++p;
            }
            options.read_palette = number != 255;
        } else if (letter == 'c') {
            options.centre = true;
        }
        while (*p != '\0' && *p != ' ')
            ++p;
    }
}

void reset_pcx() {
    options = PcxOptions{};
}
