// Every host option that --help lists is described in the manual and in docs/host.md.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "host/program/host_options.h"
#include "support/run_morvane.h"

namespace {

// The source tree lies two levels above the test data directory.
const std::string kSourceRoot = std::string(MORVANE_TEST_DATA) + "/../..";

// Collects each --word in the help text whose first letter is a lowercase letter, leaving out the
// placeholder "name" used in the help's own wording.
std::set<std::string> help_options() {
    const std::string help = host::help_text("morvane");
    const std::regex option("--([a-z][a-z0-9-]*)");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it) {
        if ((*it)[1].str() != "name") {  // "--name or --name=value"
            names.insert((*it)[1].str());
        }
    }
    return names;
}

TEST(OptionsDocumented, EveryHostOptionInTheHelpIsInTheManualAndHostDoc) {
    const std::set<std::string> names = help_options();
    // Both guards stop the test from passing with nothing checked if the regex or the help text
    // stopped matching.
    ASSERT_GT(names.size(), 20u);
    ASSERT_TRUE(names.count("auto-level") == 1 && names.count("headless") == 1);
    // The manual writes a minus sign as "\-".
    const std::string manual =
        std::regex_replace(read_file(kSourceRoot + "/data/morvane.6"), std::regex(R"(\\-)"), "-");
    const std::string host_doc = read_file(kSourceRoot + "/docs/host.md");
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(host_doc.empty());
    for (const std::string& name : names) {
        EXPECT_NE(manual.find("--" + name), std::string::npos) << "--" << name << ": manual";
        // host.md must show each option as code, with a backtick right before the two hyphens.
        EXPECT_NE(host_doc.find("`--" + name), std::string::npos) << "--" << name << ": host.md";
    }
}

}  // namespace
