// Morvane's entry point, called by the host front end on the installed machine.
#pragma once

// Runs start-up, the main loop and the exit sequence; returns 0 after an orderly exit.
// Other exits end the machine through dos_exit.
int morvane_main(int argc, char** argv);
