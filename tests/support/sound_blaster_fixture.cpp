/*
 * Lets machine time pass in idle steps, each asking for the time left until the deadline.
 */
#include "support/sound_blaster_fixture.h"

#include "pc/machine/clock.h"

void SoundBlasterTest::run_for(pc::Nanoseconds ns) {
    const pc::Nanoseconds until = machine().clock().now() + ns;
    while (machine().clock().now() < until)
        machine().idle(until - machine().clock().now());
}
