// The --list-audio text.
#include <gtest/gtest.h>

#include "host/sound/audio_inputs.h"

namespace {

// The list names every capture device on its own indented line, puts the default capture device's
// mark two spaces after its name, and then gives the monitor of the default output on a line of
// its own.
TEST(AudioDeviceList, MarksTheDefaultCaptureDevice) {
    // The arguments are the capture devices, then the default capture device, then the monitor.
    // Only "USB Mic" matches the default, so only it gets the mark. The monitor also appears in
    // the device list, unmarked, and again after the colon on the last line.
    EXPECT_EQ(host::audio_device_list({"Built-in Audio Analog Stereo",
                                       "Monitor of Built-in Audio Analog Stereo", "USB Mic"},
                                      "USB Mic", "Monitor of Built-in Audio Analog Stereo"),
              "Audio capture devices (use --line=device:NAME or --mic=device:NAME):\n"
              "  Built-in Audio Analog Stereo\n"
              "  Monitor of Built-in Audio Analog Stereo\n"
              "  USB Mic  (default: --mic, --line=default)\n"
              "Monitor of the default output (--line=monitor): Monitor of Built-in Audio "
              "Analog Stereo\n");
    // A sound system that names no default marks none.
    EXPECT_EQ(host::audio_device_list({"hw:0"}, "", ""),
              "Audio capture devices (use --line=device:NAME or --mic=device:NAME):\n"
              "  hw:0\n"
              "Monitor of the default output (--line=monitor): (none)\n");
}

}  // namespace
