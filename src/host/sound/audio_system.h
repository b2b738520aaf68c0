// SDL's audio, started once for the whole program (capture inputs, speakers, --list-audio).
#pragma once

#include <string>

namespace host {

// Starts SDL's audio with the monitors of outputs offered as capture devices. The ALSA
// library's own messages are silenced first: without a sound server SDL falls back to ALSA,
// whose probes would print a line for each device they try. False with `error` set.
bool start_audio(std::string& error);

// The sound system SDL uses is a sound server (PulseAudio or PipeWire), which offers the
// monitor of the speakers and mixes every program's sound; plain ALSA does neither.
bool sound_server_running();

// "no sound server (PulseAudio or PipeWire) runs" when none does, else `reason`.
std::string audio_problem(const std::string& reason);

}  // namespace host
