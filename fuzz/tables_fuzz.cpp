// Fuzzes the translation-table loader: one named table file, or up to two found by the
// directory search and kept in the block store. A file is a fuzzed piece placed at a fuzzed
// offset after zeros, so any part of a table costs little input. Every entry left resident
// must point inside the picture (an entry past it becomes 0, as the loader reports), a named
// file must load exactly as its bytes say, and applying every loaded table must stay inside
// the picture. The checks themselves are left uninstrumented: they walk whole tables and
// would otherwise cost more than the code under test.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "effects/pictures.h"
#include "effects/translate.h"
#include "fuzz_machine.h"
#include "platform/store.h"

namespace {

constexpr std::size_t kTableBytes = 2 * kTableHalfEntries * 2;

// A table file: zeros up to `offset`, then `piece`.
struct TableFile {
    std::size_t offset = 0;
    std::vector<std::uint8_t> piece;
};

TableFile table_file(FuzzedDataProvider& input) {
    TableFile file;
    file.offset = input.ConsumeIntegralInRange<std::size_t>(0, kTableBytes + 16);
    file.piece =
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 1024));
    return file;
}

// Written sparsely: the file system supplies the zeros.
void write_table(const char* name, const TableFile& file) {
    const std::string path = fuzz::directory() + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        fuzz::fail("cannot write a table file");
    }
    if (!file.piece.empty()) {
        std::fseek(out, static_cast<long>(file.offset), SEEK_SET);
        std::fwrite(file.piece.data(), 1, file.piece.size(), out);
    }
    std::fclose(out);
}

[[clang::no_sanitize("address", "undefined", "coverage")]] bool resident_inside() {
    bool inside = true;
    for (const auto& half : resident_tab) {
        for (const std::uint16_t entry : half) {
            inside &= entry < kPictureSize;
        }
    }
    return inside;
}

// Whether a named file loaded as its bytes say: little-endian entries, missing ones 0, and
// entries past the picture 0.
[[clang::no_sanitize("address", "undefined", "coverage")]] bool loaded_as(const TableFile& file) {
    // No lambda here: the attribute would not reach it, and its comparisons would be traced.
    const std::uint16_t* entries = &resident_tab[0][0];
    const std::size_t size = file.piece.empty() ? 0 : file.offset + file.piece.size();
    bool same = true;
    for (std::size_t i = 0; i < 2 * kTableHalfEntries; ++i) {
        unsigned expected = 0;
        if (2 * i + 1 < size) {
            const std::size_t low = 2 * i, high = 2 * i + 1;
            expected = (low >= file.offset ? file.piece[low - file.offset] : 0u) |
                       (high >= file.offset ? file.piece[high - file.offset] : 0u) << 8;
        }
        if (expected >= kPictureSize) {
            expected = 0;
        }
        same &= entries[i] == expected;
    }
    return same;
}

void release_tables() {
    for (auto& blocks : tab_blocks) {
        for (StoreHandle& block : blocks) {
            if (block != 0) {
                store_free(block);
            }
        }
    }
    reset_translation();
}

}  // namespace

// Each input allocates and frees four 65,280-byte store blocks; a small quarantine keeps
// freed memory from being replaced by fresh pages on every input.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=8";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::machine();
    static const bool store_started = store_start() == 0;
    FuzzedDataProvider input(data, size);
    reset_settings();
    release_tables();
    for (const char* name : {"a.tab", "b.tab"}) {
        std::remove((fuzz::directory() + "/" + name).c_str());
    }

    const bool named = input.ConsumeBool();
    TableFile first;
    if (named) {
        first = table_file(input);
        write_table("a.tab", first);
        std::strcpy(settings.table_file, "A.TAB       ");
    } else {
        const int files = input.ConsumeIntegralInRange(0, 2);
        for (int f = 0; f < files; ++f) {
            write_table(f == 0 ? "a.tab" : "b.tab", table_file(input));
        }
    }
    load_tables();
    fuzz::check(table_choices >= 1 && table_choices <= 3, "table count");
    fuzz::check(resident_table >= 0 && resident_table < table_choices, "resident table");
    fuzz::check(!named || table_choices == 2, "a named table was not loaded");
    fuzz::check(resident_inside(), "a resident entry points outside the picture");
    fuzz::check(!named || loaded_as(first), "a named table loaded other than its bytes");
    // The resident table was checked above; each other one is fetched from the store by
    // applying it, and checked there.
    if (store_started) {
        for (int table = 1; table < table_choices; ++table) {
            if (table == resident_table) {
                continue;
            }
            settings.translate = static_cast<std::int16_t>(table);
            apply_table();
            fuzz::check(resident_table == table, "the selected table is not resident");
            fuzz::check(resident_inside(), "a stored entry points outside the picture");
        }
    }
    return 0;
}
