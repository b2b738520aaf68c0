// The start-up screen: title box and the initialisation panel that start-up fills in.
#include "pc/machine/services.h"
#include "screens/packed_screens.h"
#include "screens/screens.h"
#include "screens/startup_panel.h"

void show_startup_screen() {
    unpack_screen(packed_startup_screen.data, text_video_memory(), packed_startup_screen.length);
    text_goto(kMessageLine.column, kMessageLine.row);
}
