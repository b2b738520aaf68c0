// Command-line options.
#pragma once

// The option letters; a letter followed by a colon takes an argument.
constexpr const char* kOptionString = "?DOGPXxLlMmCeidSsrT:aQ:V:v:R:f:w:p:t:q:b:B:c:";

// Scanner state: the argv element being read (from 1), the next character inside it (null
// when none), and the argument of the last option (null when it took none).
extern int option_index;
extern char* option_cursor;
extern char* option_argument;

// The next option letter, '?' for a letter outside `optstring`, ":" or a missing argument,
// or -1 when the options are over (a word not starting with '-', "-", "--" or "-/").
int next_option(int argc, char** argv, const char* optstring);

// Applies the options over the settings; returns 0 when they were all good, otherwise the
// caller prints the usage lines and exits with code 1.
int parse_command_line(int argc, char** argv);
// Index of the first argument the option scan left unread.
int first_unread_argument();
