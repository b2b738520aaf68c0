/*
 * Feeds scripted keystrokes to a machine whenever it waits for one, and reads characters,
 * attributes and the cursor back from the VGA text memory for screen tests.
 */
#include "support/screens_fixture.h"

#include "pc/input/keyboard.h"
#include "pc/video/vga.h"

void ScriptedKeys::key_wait(pc::Machine& machine) {
    if (keys_.empty()) {
        throw std::runtime_error("waiting for a key after the end of the script");
    }
    // Only one key goes in per wait, oldest first.
    machine.keyboard().push(keys_.front().first, keys_.front().second);
    keys_.pop_front();
}

void ScreenTest::SetUp() {
    MachineTest::SetUp();
    // The hooks go on the machine that SetUp built; a machine made later by rebuild does not get
    // them.
    machine().set_host(&keys_);
}

void ScreenTest::TearDown() {
    // The hooks come off before the machine is destroyed.
    machine().set_host(nullptr);
    MachineTest::TearDown();
}

std::string ScreenTest::text_at(int column, int row, int length) {
    return text_row(row).substr(static_cast<std::size_t>(column), static_cast<std::size_t>(length));
}

std::uint8_t ScreenTest::attribute_at(int column, int row) {
    // The attribute is the odd byte of a cell, after its character.
    return machine().vga().text_memory()[(row * 80 + column) * 2 + 1];
}

std::uint8_t ScreenTest::character_at(int column, int row) {
    return machine().vga().text_memory()[(row * 80 + column) * 2];
}

void ScreenTest::expect_text(int column, int row, const std::string& text) {
    EXPECT_EQ(text_at(column, row, static_cast<int>(text.size())), text)
        << "at (" << column << ", " << row << ")";
}

void ScreenTest::type(char character) {
    // Every character is queued with scan code 0x10.
    keys_.add(0x10, static_cast<std::uint8_t>(character));
}

void ScreenTest::type_escape() {
    keys_.add(pc::scan::kEscape, 27);
}

void ScreenTest::type_extended(std::uint8_t scan, std::uint8_t character) {
    keys_.add(scan, character);
}

int ScreenTest::cursor_column() {
    return machine().vga().cursor_column();
}
int ScreenTest::cursor_row() {
    return machine().vga().cursor_row();
}
