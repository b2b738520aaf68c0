// Fixture for the configuration tests: a machine whose current directory is a fresh temp
// directory, a host that answers every key wait with Enter (and counts the waits), and the
// console read back from text memory.
#pragma once

#include <filesystem>
#include <string>

#include "support/machine_fixture.h"

class EnterHost : public pc::HostHooks {
  public:
    void key_wait(pc::Machine& machine) override;
    int waits = 0;
};

class ConfigTest : public MachineTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Rebuilds the machine on the temp directory with the Enter host installed.
    void restart();
    std::filesystem::path dir() const { return dir_; }
    void write_file(const std::string& name, const std::string& content);
    std::string read_file(const std::string& name) const;
    // Rows of the text screen, right-trimmed, joined by '\n', trailing empty rows dropped.
    std::string screen();
    // The same rows joined with nothing between them (long wrapped output).
    std::string screen_run();

    EnterHost host;

  private:
    std::filesystem::path dir_;
};
