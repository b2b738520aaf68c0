// Where the start-up screen's value fields are: the writers during start-up print there.
#pragma once

// A text-screen cell address, column first, as text_goto and text_put take them.
struct ScreenPosition {
    int column;
    int row;
};

constexpr ScreenPosition kMouseField{11, 16};
constexpr ScreenPosition kMemoryField{23, 16};
constexpr ScreenPosition kCpuField{42, 16};
constexpr ScreenPosition kVesaField{59, 16};
constexpr ScreenPosition kSoundCardField{11, 17};
// The mark sits five columns right of the sound card field, on the same row 17.
constexpr ScreenPosition kSoundCardMark{16, 17};
constexpr ScreenPosition kPortField{23, 17};
constexpr ScreenPosition kDmaField{33, 17};
constexpr ScreenPosition kIrqField{42, 17};
constexpr ScreenPosition kPcxField{11, 18};
constexpr ScreenPosition kMapField{11, 19};
constexpr ScreenPosition kTabField{11, 20};
// Both lines start at column 0; the start-up screen leaves the cursor on the message line after
// drawing itself.
constexpr ScreenPosition kVersionLine{0, 21};
constexpr ScreenPosition kMessageLine{0, 23};
