// Choosing the sound source at start-up: prompts, probing order, the check mark, the
// input volume, and the exit when no card is usable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio.h"
#include "config/settings.h"
#include "pc/machine/machine.h"
#include "support/machine_fixture.h"

namespace {

// Names of the probes called, in call order; SetUp clears it so each case sees only its own
// probing.
std::vector<std::string> probes;
// Every (channel, level) pair handed to the bound driver's set_level, in call order.
std::vector<std::pair<int, int>> levels_set;

void record_set_level(int channel, int level) {
    levels_set.emplace_back(channel, level);
}

// Installs the recorder on a fresh driver; only a probe returning 0 calls this, so levels_set can
// fill only after some card has been found.
void bind() {
    audio_driver = AudioDriver{};
    audio_driver.set_level = record_set_level;
}

// A card init for the source table: it logs kName and returns kResult, where 0 means the card
// answered and the driver gets bound; kName must be an array with static storage to serve as a
// template argument.
template <const char* kName, int kResult>
int probe() {
    probes.emplace_back(kName);
    if (kResult == 0)
        bind();
    return kResult;
}

constexpr char kSbpro[] = "sbpro", kGus[] = "gus", kOldsb[] = "oldsb", kPas[] = "pas";

class ChooseSourceTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        probes.clear();
        levels_set.clear();
        // By default every card fails with its own nonzero code; a test makes one card present by
        // swapping in probe<..., 0>.
        source_inits = {probe<kSbpro, 1>, probe<kGus, 2>, probe<kOldsb, 3>, probe<kPas, 4>};
    }
    // Runs choose_source; the exit code, or -1 when it returned.
    int run() {
        // Reaching the catch means choose_source ended the program; -1 marks a plain return, which
        // no exit code in these tests uses.
        try {
            choose_source();
        } catch (const pc::ProgramExit& e) {
            return e.code;
        }
        return -1;
    }
    // E.g. at(11, 17, 6) reads the six cells of the card prompt: "SBpro?" while probing, "SBpro"
    // plus the check mark 0xFB once found.
    std::string at(int column, int row, int length) { return text_row(row).substr(column, length); }
};

TEST_F(ChooseSourceTest, NamedCardThatIsMissingEndsTheRun) {
    const struct {
        int soundcard;
        const char* prompt;
        const char* probe;
    } cases[] = {
        {0, "SBpro?", "sbpro"}, {1, "GUS  ?", "gus"}, {2, "OldSB?", "oldsb"}, {3, "PAS  ?", "pas"}};
    for (const auto& c : cases) {
        // Rerun per case to clear the recorders and restore the failing probes, since one test
        // body covers four settings.
        SetUp();
        // soundcard 0 to 3 names sbpro, gus, oldsb and pas in turn; a named card is probed alone,
        // and its failure exits with code 1.
        settings.soundcard = static_cast<std::int16_t>(c.soundcard);
        EXPECT_EQ(run(), 1) << c.prompt;
        EXPECT_EQ(probes, std::vector<std::string>{c.probe}) << "no fallback to other cards";
        EXPECT_EQ(at(11, 17, 6), c.prompt);
        EXPECT_EQ(at(0, 23, 26), "No Sound source, exiting  ");
    }
}

TEST_F(ChooseSourceTest, AutomaticDetectionProbesInOrderAndMarksTheFoundCard) {
    // With no soundcard set, detection tries gus, pas and sbpro in order; sbpro succeeding stops
    // it before oldsb.
    source_inits.sbpro = probe<kSbpro, 0>;
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(probes, (std::vector<std::string>{"gus", "pas", "sbpro"}));
    EXPECT_EQ(at(11, 17, 6), std::string("SBpro") + static_cast<char>(0xFB));
    EXPECT_EQ(text_row(23).find("No Sound"), std::string::npos);
}

TEST_F(ChooseSourceTest, AutomaticDetectionWithoutAnyCardEndsTheRun) {
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(probes, (std::vector<std::string>{"gus", "pas", "sbpro", "oldsb"}));
    // The prompt left is the last card tried, in the capitalised "OLDSB?" form rather than the
    // named-card "OldSB?".
    EXPECT_EQ(at(11, 17, 6), "OLDSB?");
    EXPECT_EQ(at(0, 23, 26), "No Sound source, exiting  ");
}

TEST_F(ChooseSourceTest, DriversNotLinkedInCountAsMissing) {
    // The linked table with gus taken out: the null entry is skipped without a call, and pas,
    // tried next, succeeds before any linked driver runs.
    source_inits = linked_source_inits;
    source_inits.gus = nullptr;
    source_inits.pas = probe<kPas, 0>;
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(probes, std::vector<std::string>{"pas"});
    EXPECT_EQ(at(11, 17, 6), std::string("PAS  ") + static_cast<char>(0xFB));
}

TEST_F(ChooseSourceTest, InputVolumeGoesToTheSelectedSourceChannel) {
    // Sources 0, 1 and 2 set the level on channels 4, 3 and 9; 300 is capped to 255; 0 and -1 make
    // no call at all.
    const struct {
        int source, input_vol;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {0, 100, {{4, 100}}}, {1, 300, {{3, 255}}}, {2, 7, {{9, 7}}}, {1, 0, {}}, {1, -1, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        // gus succeeds, so bind installs the recorder before the volume is applied.
        source_inits.gus = probe<kGus, 0>;
        settings.source = static_cast<std::int16_t>(c.source);
        settings.input_vol = static_cast<std::int16_t>(c.input_vol);
        ASSERT_EQ(run(), -1);
        EXPECT_EQ(levels_set, c.expected) << c.source << "/" << c.input_vol;
    }
}

TEST_F(ChooseSourceTest, DebugModeBindsNothingAndTouchesNoCard) {
    // Debug mode with a volume still set: no probe, no level call, no fetch bound and no probing
    // prompt on row 17.
    settings.debug = 1;
    settings.input_vol = 100;
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(probes.empty());
    EXPECT_TRUE(levels_set.empty());
    EXPECT_EQ(audio_driver.fetch, nullptr);
    EXPECT_EQ(text_row(17).find('?'), std::string::npos);
}

}  // namespace
