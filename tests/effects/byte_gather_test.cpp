// The translation's look-up loop against the plain definition, for the kinds of table that
// take its different paths, in the baseline and the AVX2 build.
#include "effects/byte_gather.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "effects/vector_level.h"

namespace {

constexpr int kSize = 65280;

struct TableCase {
    const char* name;
    std::function<int(int i, std::mt19937& random)> entry;  // any int; reduced below kSize
};

// Every case runs once with AVX2 turned off and once with it allowed, and at two lengths, so that
// each kind of index pattern passes through both builds of gather_bytes.
TEST(ByteGatherTest, EveryKindOfTableMatchesThePlainLookUp) {
    const std::vector<TableCase> cases = {
        {"scattered", [](int, std::mt19937& r) { return static_cast<int>(r() % kSize); }},
        {"row shift", [](int i, std::mt19937&) { return i + 320 < kSize ? i + 320 : i; }},
        {"mirror", [](int i, std::mt19937&) { return kSize - 1 - i; }},
        {"zoom in", [](int i, std::mt19937&) { return i / 2; }},
        {"zoom out", [](int i, std::mt19937&) { return 2 * i; }},
        {"span 16 and 17",
         [](int i, std::mt19937&) { return (i / 16) * 16 + (i % 2) * (15 + i % 4 / 2); }},
        {"span 32 and 33",
         [](int i, std::mt19937&) { return (i / 16) * 16 + (i % 2) * (31 + i % 4 / 2); }},
        {"small jitter",
         [](int i, std::mt19937& r) { return i + static_cast<int>(r() % 29) - 14; }},
        {"last bytes",
         [](int i, std::mt19937& r) { return kSize - 1 - static_cast<int>((i + r() % 3) % 20); }},
        {"first bytes", [](int i, std::mt19937&) { return i % 7; }},
    };
    // A fixed seed gives the same source bytes and the same scattered and jittered tables on every
    // run, so a failure can be repeated.
    std::mt19937 random(2024);
    // Exactly the source's size, so a read past its end shows under the address sanitizer.
    std::vector<std::uint8_t> from(kSize);
    for (auto& byte : from) {
        byte = static_cast<std::uint8_t>(random());
    }
    // The baseline pass comes first, so the AVX2 pass always follows a fully checked baseline.
    for (const bool wide : {false, true}) {
        vector_level::allow_avx2(wide);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wide ? " (AVX2)" : " (baseline)"));
            // One long run of half of kSize entries, and a short run of 37 entries.
            for (const int count : {32640, 37}) {
                std::vector<std::uint16_t> at(count);
                for (int i = 0; i < count; ++i) {
                    // Raw entries may be negative or past the end, as the jitter and zoom-out
                    // cases are; double reduction wraps them, e.g. -14 becomes 65266 and 2 × 40000
                    // becomes 14720.
                    at[i] =
                        static_cast<std::uint16_t>(((c.entry(i, random) % kSize) + kSize) % kSize);
                }
                // One sentinel byte past `count` shows whether the gather writes beyond the bytes
                // it was asked for.
                std::vector<std::uint8_t> to(count + 1, 0xEE);
                gather_bytes(to.data(), from.data(), kSize, at.data(), count);
                for (int i = 0; i < count; ++i) {
                    ASSERT_EQ(to[i], from[at[i]]) << "entry " << i << " = " << at[i];
                }
                EXPECT_EQ(to[count], 0xEE);
            }
        }
    }
    // AVX2 is left allowed for the tests that run after this one.
    vector_level::allow_avx2(true);
}

}  // namespace
