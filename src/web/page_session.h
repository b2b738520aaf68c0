// Everything the page reaches while Morvane runs: the machine, its host and the sound that
// the page feeds it. Set up once by main.
#pragma once

#include <memory>

#include "pc/machine/machine.h"
#include "web/page_disc.h"
#include "web/page_host.h"
#include "web/page_inputs.h"

namespace web {

struct PageSession {
    pc::Machine* machine = nullptr;
    PageHost* host = nullptr;
    SongInput* song = nullptr;
    LiveInput* live = nullptr;
    CdAudio* cd_audio = nullptr;
    std::unique_ptr<PageDisc> disc;         // in the drive
    std::unique_ptr<PageDisc> coming_disc;  // being filled by the page
};

// The session of the running program (null before main has set it up).
PageSession* page_session();
void set_page_session(PageSession* session);

// The page's keyboard and mouse on the canvas `#screen` reach the machine.
void listen_to_keys_and_mouse();

}  // namespace web
