// Command-line options.
#pragma once

// Applies the options over the settings; returns 0 when they were all good, otherwise the
// caller prints the usage lines and exits with code 1.
int parse_command_line(int argc, char** argv);
// Index of the first argument the option scan left unread.
int first_unread_argument();
