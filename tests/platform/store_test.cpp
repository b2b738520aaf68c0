/*
 * Exercises the store functions against the block manager of the current test machine. Each test
 * calls store_start first, then allocates handles, copies bytes in and out by offset and length,
 * and ends with store_free or store_stop. Status calls return 0 on success and 1 on refusal, and
 * store_alloc returns handle 0 when it refuses. reset_store runs around every test, so
 * store_available and any handles never carry over from one test to the next.
 */
#include "platform/store.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "pc/dos/block_manager.h"
#include "support/machine_fixture.h"

namespace {

class StoreTest : public MachineTest {
  protected:
    // The store is reset only after the base fixture has built the machine, so each test starts
    // with the store stopped.
    void SetUp() override {
        MachineTest::SetUp();
        reset_store();
    }
    // Teardown runs in the reverse of SetUp's order: the store is reset first, then the machine
    // fixture goes.
    void TearDown() override {
        reset_store();
        MachineTest::TearDown();
    }
    // Rebuilds the machine with XMS switched off, so store_start finds no extended memory and
    // fails.
    void without_extended_memory() {
        pc::MachineConfig config;
        config.xms = false;
        rebuild(config);
    }
};

TEST_F(StoreTest, WithoutExtendedMemoryEveryOperationIsANoOp) {
    without_extended_memory();
    EXPECT_EQ(store_start(), 1);
    EXPECT_EQ(store_available, 0);
    // A failed start leaves its message on row 23 of the text screen, the same row that shows "VM
    // Passed" on success.
    EXPECT_EQ(text_row(23).substr(0, 14), "VM Failed     ");

    std::vector<std::uint8_t> bytes(768, 7);
    // Handle 1 was never handed out here, so each later call is refused, the buffer keeps its 7s
    // and no block is used.
    EXPECT_EQ(store_alloc(768), 0u);
    EXPECT_EQ(store_copy_in(1, 0, bytes.data(), 768), 1);
    EXPECT_EQ(store_copy_out(bytes.data(), 1, 0, 768), 1);
    EXPECT_EQ(store_free(1), 1);
    store_stop();
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(768, 7));
    EXPECT_EQ(pc::block_manager().blocks_in_use(), 0u);
}

TEST_F(StoreTest, StartsAndCopiesBlocks) {
    ASSERT_EQ(store_start(), 0);
    EXPECT_EQ(store_available, 1);
    EXPECT_EQ(text_row(23).substr(0, 14), "VM Passed     ");

    // 65280 is the largest size store_alloc accepts; AllocationLimits shows 65281 being refused.
    const StoreHandle picture = store_alloc(65280);
    ASSERT_NE(picture, 0u);
    std::vector<std::uint8_t> in(65280), out(65280);
    // A copy out alone marks the block changed too.
    pc::BlockManager& manager = pc::block_manager();
    EXPECT_FALSE(manager.changed(picture));
    EXPECT_EQ(store_copy_out(out.data(), picture, 0, 16), 0);
    EXPECT_TRUE(manager.changed(picture));
    // The sequence starts at 3 and wraps modulo 256, so neighbouring bytes differ and any offset
    // error shows up in the comparison.
    std::iota(in.begin(), in.end(), std::uint8_t{3});
    EXPECT_EQ(store_copy_in(picture, 0, in.data(), 65280), 0);
    EXPECT_EQ(store_copy_out(out.data(), picture, 0, 65280), 0);
    EXPECT_EQ(out, in);
    // An odd length at an odd offset.
    std::vector<std::uint8_t> piece(5);
    EXPECT_EQ(store_copy_out(piece.data(), picture, 1001, 5), 0);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), in.begin() + 1001));

    // Copies lock the block only while they run, so no lock remains once every copy has returned.
    EXPECT_EQ(manager.lock_count(picture), 0) << "every lock is undone";

    EXPECT_EQ(store_free(picture), 0);
    EXPECT_EQ(store_free(picture), 1) << "a freed block is gone";
    EXPECT_EQ(store_copy_out(out.data(), picture, 0, 1), 1);
}

// 15360 is 20 palettes of 768 bytes. The last one starts at 19 * 768 = 14592 and ends exactly at
// 15360, and every byte before it must still read as zero.
TEST_F(StoreTest, LastPaletteOfThePaletteBlockFillsItsEndExactly) {
    ASSERT_EQ(store_start(), 0);
    const StoreHandle block = store_alloc(15360);
    ASSERT_NE(block, 0u);
    const std::vector<std::uint8_t> palette(768, 0x3F);
    EXPECT_EQ(store_copy_in(block, 19 * 768, palette.data(), 768), 0);

    std::vector<std::uint8_t> whole(15360, 0xEE);
    EXPECT_EQ(store_copy_out(whole.data(), block, 0, 15360), 0);
    for (int i = 0; i < 15360; ++i)
        ASSERT_EQ(whole[i], i >= 19 * 768 ? 0x3F : 0) << i;
}

// Each case ends past byte 15360, the end of the block. 15000 + 361 is one byte over, and 65535 +
// 65535 is 131070, which does not fit in 16 bits.
TEST_F(StoreTest, CopiesNeverCrossTheEndOfABlock) {
    ASSERT_EQ(store_start(), 0);
    const StoreHandle block = store_alloc(15360);
    std::vector<std::uint8_t> bytes(65535, 0x55);
    struct Case {
        std::uint16_t offset, length;
    } cases[] = {{20 * 768, 768}, {15360, 1}, {15000, 361}, {65535, 65535}, {0, 15361}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.length);
        EXPECT_EQ(store_copy_in(block, c.offset, bytes.data(), c.length), 1);
        EXPECT_EQ(store_copy_out(bytes.data(), block, c.offset, c.length), 1);
    }
    std::vector<std::uint8_t> whole(15360, 0xEE);
    EXPECT_EQ(store_copy_out(whole.data(), block, 0, 15360), 0);
    EXPECT_EQ(whole, std::vector<std::uint8_t>(15360, 0)) << "refused copies wrote nothing";
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(65535, 0x55)) << "refused copies read nothing";
    EXPECT_EQ(store_copy_in(block, 15359, bytes.data(), 1), 0) << "the last byte is inside";
    // block + 100 is never handed out, so it is treated as an unknown handle.
    EXPECT_EQ(store_copy_in(block + 100, 0, bytes.data(), 1), 1) << "unknown handle";
}

TEST_F(StoreTest, AllocationLimits) {
    ASSERT_EQ(store_start(), 0);
    EXPECT_EQ(store_alloc(0), 0u);
    EXPECT_EQ(store_alloc(65281), 0u);
    // Capacity for exactly two of the largest blocks, so a third allocation of even one byte must
    // fail.
    pc::block_manager().set_capacity(2 * 65280);
    const StoreHandle a = store_alloc(65280), b = store_alloc(65280);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(store_alloc(1), 0u) << "memory used up";
    EXPECT_EQ(store_free(a), 0);
    EXPECT_NE(store_alloc(65280), 0u) << "freed memory is reused";
}

TEST_F(StoreTest, StopReleasesEverythingAndMakesTheStoreUnavailable) {
    ASSERT_EQ(store_start(), 0);
    const StoreHandle block = store_alloc(100);
    ASSERT_NE(block, 0u);
    store_stop();
    EXPECT_EQ(store_available, 0);
    EXPECT_EQ(pc::block_manager().blocks_in_use(), 0u);
    EXPECT_FALSE(pc::block_manager().started());
    EXPECT_EQ(store_alloc(100), 0u);
    EXPECT_EQ(store_free(block), 1);
}

// pc::block_manager() belongs to the machine, so a rebuild brings a new manager that has not
// started and holds no blocks.
TEST_F(StoreTest, EachMachineHasItsOwnBlockManager) {
    ASSERT_EQ(store_start(), 0);
    ASSERT_NE(store_alloc(100), 0u);
    EXPECT_EQ(pc::block_manager().blocks_in_use(), 1u);
    rebuild(pc::MachineConfig{});
    EXPECT_FALSE(pc::block_manager().started());
    EXPECT_EQ(pc::block_manager().blocks_in_use(), 0u);
    EXPECT_EQ(store_start(), 0) << "a new machine starts its own manager";
}

}  // namespace
