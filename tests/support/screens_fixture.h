// Reading the text screen back in the screen tests.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>

#include "pc/machine/machine.h"

#include "support/machine_fixture.h"

// Types the next key of a script whenever a program waits for one with the buffer empty,
// so scripts longer than the 16-key buffer work. A wait after the last key fails the test
// instead of hanging it.
class ScriptedKeys : public pc::HostHooks {
  public:
    void add(std::uint8_t scan, std::uint8_t character) { keys_.emplace_back(scan, character); }
    void key_wait(pc::Machine& machine) override;
    bool done() const { return keys_.empty(); }

  private:
    std::deque<std::pair<std::uint8_t, std::uint8_t>> keys_;
};

class ScreenTest : public MachineTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // `length` characters of row `row` from `column` on.
    std::string text_at(int column, int row, int length);
    std::uint8_t attribute_at(int column, int row);
    std::uint8_t character_at(int column, int row);
    // Expects `text` at (column, row).
    void expect_text(int column, int row, const std::string& text);
    // Queues a character key in the script (scan codes do not matter to the screens).
    void type(char character);
    void type_escape();
    void type_extended(std::uint8_t scan, std::uint8_t character);
    bool script_done() const { return keys_.done(); }
    int cursor_column();
    int cursor_row();

  private:
    ScriptedKeys keys_;
};
