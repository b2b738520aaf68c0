// The card the host puts in the machine: the --card names and what each puts on the bus.
#include "pc/sound/sound_cards.h"

#include <gtest/gtest.h>

#include "pc/machine/dma.h"
#include "pc/dos/dos.h"
#include "pc/machine/port_bus.h"
#include "pc/sound/pro_audio_spectrum.h"
#include "pc/sound/ultrasound.h"
#include "support/pc_fixture.h"

namespace {

using Family = pc::CardFamily;
using Model = pc::SoundBlasterConfig::Model;

// Each case starts from family sound_blaster and a default config (sb16, reports_version true), so
// a rejected name is seen to change neither. Matching is case-sensitive, since GUS fails where gus
// succeeds, and oldsb gives an sb1 that does not report its version.
TEST(SoundCards, Names) {
    const struct {
        const char* text;
        bool ok;
        Family family;
        Model model;
        bool reports_version = true;
    } kCases[] = {
        {"oldsb", true, Family::sound_blaster, Model::sb1, false},
        {"gus", true, Family::ultrasound, Model::sb16},
        {"pas", true, Family::pro_audio_spectrum, Model::sb16},
        {"sbpro", true, Family::sound_blaster, Model::sbpro},
        {"none", true, Family::sound_blaster, Model::none},
        {"GUS", false, Family::sound_blaster, Model::sb16},
        {"", false, Family::sound_blaster, Model::sb16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        Family family = Family::sound_blaster;
        pc::SoundBlasterConfig config;
        EXPECT_EQ(pc::parse_sound_card(c.text, family, config), c.ok);
        EXPECT_EQ(family, c.family);
        EXPECT_EQ(config.model, c.model);
        EXPECT_EQ(config.reports_version, c.reports_version);
    }
}

class SoundCardsAttach : public PcTest {};

TEST_F(SoundCardsAttach, EachFamilyPutsItsCardAndTheDmaControllerOnTheBus) {
    m().dos().unsetenv("BLASTER");
    m().dos().unsetenv("ULTRASND");
    pc::attach_sound_card(m(), Family::ultrasound, pc::SoundBlasterConfig{});
    // Every family puts a DMA controller on the bus; it is found through mask port 0Ah.
    EXPECT_NE(dynamic_cast<pc::Dma8237*>(m().ports().device_at(0x0A)), nullptr);
    EXPECT_NE(dynamic_cast<pc::UltraSound*>(m().ports().device_at(0x240)), nullptr);
    EXPECT_EQ(m().ports().device_at(0x22C), nullptr) << "no Sound Blaster";
    // ULTRASND is written from the default UltraSound settings, and BLASTER stays unset because no
    // Sound Blaster is attached.
    EXPECT_STREQ(m().dos().getenv("ULTRASND"), "240,1,1,11,5");
    EXPECT_EQ(m().dos().getenv("BLASTER"), nullptr);

    // Each family is attached to a freshly built machine with its variables cleared, so getenv
    // shows only what that attach set.
    build(pc::MachineConfig{});
    m().dos().unsetenv("ULTRASND");
    pc::attach_sound_card(m(), Family::pro_audio_spectrum, pc::SoundBlasterConfig{});
    EXPECT_NE(dynamic_cast<pc::ProAudioSpectrum*>(m().ports().device_at(0x388)), nullptr);
    EXPECT_EQ(m().ports().device_at(0x22C), nullptr);
    EXPECT_EQ(m().dos().getenv("ULTRASND"), nullptr);

    build(pc::MachineConfig{});
    m().dos().unsetenv("BLASTER");
    m().dos().unsetenv("ULTRASND");
    pc::attach_sound_card(m(), Family::sound_blaster, pc::SoundBlasterConfig{});
    EXPECT_NE(m().ports().device_at(0x22C), nullptr);
    EXPECT_EQ(m().ports().device_at(0x240), nullptr);
    EXPECT_EQ(m().dos().getenv("ULTRASND"), nullptr);
    EXPECT_NE(m().dos().getenv("BLASTER"), nullptr);
}

}  // namespace
