// A fresh virtual PC installed for each test, with nothing of Morvane's own state.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "pc/machine/clock.h"
#include "pc/machine/machine.h"

class PcTest : public ::testing::Test {
  protected:
    void SetUp() override { build(pc::MachineConfig{}); }
    void TearDown() override {
        pc::install(nullptr);
        machine_.reset();
    }
    // Replaces the machine by one built with `config` (exits always throw).
    void build(pc::MachineConfig config) {
        config.exit_throws = true;
        pc::install(nullptr);
        machine_.reset();
        machine_ = std::make_unique<pc::Machine>(config);
        pc::install(machine_.get());
    }
    pc::Machine& m() { return *machine_; }

  private:
    std::unique_ptr<pc::Machine> machine_;
};
