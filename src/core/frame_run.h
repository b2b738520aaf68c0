// One frame run: frames of the effect pipeline until a key or the run's end.
#pragma once

void run_frames();
