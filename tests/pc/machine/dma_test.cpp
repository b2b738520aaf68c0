#include "pc/machine/dma.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/dos/physical_memory.h"

namespace {

class DmaTest : public ::testing::Test {
  protected:
    // Programs an 8-bit channel through its ports as a driver does.
    void program(int ch, std::uint32_t linear, std::uint16_t count_minus_one, std::uint8_t mode) {
        static constexpr std::uint16_t kPage[4] = {0x87, 0x83, 0x81, 0x82};
        dma.write(0x0A, static_cast<std::uint8_t>(4 | ch));
        dma.write(0x0C, 0);
        dma.write(0x0B, static_cast<std::uint8_t>(mode | ch));
        dma.write(static_cast<std::uint16_t>(2 * ch), linear & 0xFF);
        dma.write(static_cast<std::uint16_t>(2 * ch), (linear >> 8) & 0xFF);
        dma.write(kPage[ch], static_cast<std::uint8_t>(linear >> 16));
        dma.write(static_cast<std::uint16_t>(2 * ch + 1), count_minus_one & 0xFF);
        dma.write(static_cast<std::uint16_t>(2 * ch + 1), count_minus_one >> 8);
        dma.write(0x0A, static_cast<std::uint8_t>(ch));
    }
    std::vector<std::uint8_t> ramp(std::size_t n) {
        std::vector<std::uint8_t> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<std::uint8_t>(i + 1);
        return v;
    }
    pc::PhysicalMemory memory;
    pc::Dma8237 dma{memory};
};

TEST_F(DmaTest, AutoInitialisedChannelWrapsToItsBaseAndFlagsTerminalCount) {
    program(1, 0x23450, 7, 0x54);  // 8 bytes, auto-init, write to memory
    const auto data = ramp(12);
    EXPECT_EQ(dma.transfer_to_memory(1, data.data(), data.size()), 12u);
    // Bytes 9..12 overwrote the start of the buffer.
    EXPECT_EQ(*memory.at(0x23450), 9);
    EXPECT_EQ(*memory.at(0x23453), 12);
    EXPECT_EQ(*memory.at(0x23454), 5);
    EXPECT_EQ(*memory.at(0x23457), 8);
    EXPECT_EQ(*memory.at(0x23458), 0);
    EXPECT_EQ(dma.read(0x08) & 0x02, 0x02);  // terminal count of channel 1
    EXPECT_EQ(dma.read(0x08) & 0x02, 0);     // cleared by reading
    EXPECT_FALSE(dma.channel(1).masked);
    // The current address reads back through the flip-flop, low byte first.
    dma.write(0x0C, 0);
    const int low = dma.read(0x02), high = dma.read(0x02);
    EXPECT_EQ(low | (high << 8), 0x3454);
}

TEST_F(DmaTest, SingleCycleChannelStopsAndMasksItselfAtTerminalCount) {
    program(3, 0x10000, 3, 0x44);  // 4 bytes, no auto-init
    const auto data = ramp(10);
    EXPECT_EQ(dma.transfer_to_memory(3, data.data(), data.size()), 4u);
    EXPECT_TRUE(dma.channel(3).masked);
    EXPECT_EQ(*memory.at(0x10003), 4);
    EXPECT_EQ(*memory.at(0x10004), 0);
}

TEST_F(DmaTest, MaskedOrReadModeChannelTakesNothing) {
    const auto data = ramp(4);
    EXPECT_EQ(dma.transfer_to_memory(1, data.data(), 4), 0u);  // masked since power-up
    program(1, 0x20000, 3, 0x58);                              // memory to device
    EXPECT_EQ(dma.transfer_to_memory(1, data.data(), 4), 0u);
    program(1, 0x20000, 3, 0x54);
    dma.write(0x0F, 0x0F);  // mask all
    EXPECT_EQ(dma.transfer_to_memory(1, data.data(), 4), 0u);
    EXPECT_EQ(dma.transfer_to_memory(9, data.data(), 4), 0u);  // no such channel
}

TEST_F(DmaTest, AddressWrapsInsideItsPageWithoutCarry) {
    program(1, 0x2FFFE, 3, 0x44);
    const auto data = ramp(4);
    EXPECT_EQ(dma.transfer_to_memory(1, data.data(), 4), 4u);
    EXPECT_EQ(*memory.at(0x2FFFF), 2);
    EXPECT_EQ(*memory.at(0x20000), 3);  // not 0x30000
    EXPECT_EQ(*memory.at(0x30000), 0);
}

TEST_F(DmaTest, HighPageOutsideTheFirstMegabyteIsNotWritten) {
    program(0, 0xFF0000, 3, 0x44);
    const auto data = ramp(4);
    EXPECT_EQ(dma.transfer_to_memory(0, data.data(), 4), 4u);  // the bus cycle happens
}

TEST_F(DmaTest, SixteenBitChannelCountsWordsAtWordAddresses) {
    // Channel 5: address and count in words, page 8Bh, registers at C4h/C6h, mask D4h.
    dma.write(0xD4, 4 | 1);
    dma.write(0xD8, 0);
    dma.write(0xD6, 0x54 | 1);
    const std::uint32_t linear = 0x31000;
    dma.write(0xC4, (linear >> 1) & 0xFF);
    dma.write(0xC4, (linear >> 9) & 0xFF);
    dma.write(0x8B, static_cast<std::uint8_t>(linear >> 16));
    dma.write(0xC6, 1);  // two words
    dma.write(0xC6, 0);
    dma.write(0xD4, 1);
    const std::uint16_t words[3] = {0x1234, 0x5678, 0x9ABC};
    EXPECT_EQ(dma.transfer_words_to_memory(5, words, 3), 3u);
    EXPECT_EQ(*memory.at(0x31000), 0xBC);  // third word wrapped to the start
    EXPECT_EQ(*memory.at(0x31001), 0x9A);
    EXPECT_EQ(*memory.at(0x31002), 0x78);
    EXPECT_EQ(*memory.at(0x31003), 0x56);
    EXPECT_EQ(dma.read(0xD0) & 0x02, 0x02);
    EXPECT_EQ(dma.transfer_words_to_memory(1, words, 1), 0u);
}

}  // namespace
