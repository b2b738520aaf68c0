// A test fixture with a fresh virtual machine installed and Morvane's state back at its
// start-up values.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "pc/machine/machine.h"

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Builds a new machine with `config` (exit_throws is always set) and installs it.
    void rebuild(pc::MachineConfig config);
    pc::Machine& machine() { return *machine_; }
    // The text screen row as a string of 80 characters.
    std::string text_row(int row);

  private:
    std::unique_ptr<pc::Machine> machine_;
};
