// The INI file reader.
#pragma once

#include <string>

constexpr int kIniLineLength = 512;   // longer lines are cut, the rest is the next line
constexpr int kIniTokenLength = 999;  // a token reaching 1000 characters stops the reader
constexpr int kIniKeyLength = 20;

// Finds the file (current directory, then each PATH directory, then the user's settings
// directory) and applies its sections to the settings, the effect flags and the saved
// settings. A missing file changes nothing.
void ini_read(const char* file_name);

// The file saved settings are appended to: the one ini_read found in the user's settings
// directory; `file_name` there (the directory created when missing) when ini_read found none
// anywhere; otherwise `file_name` in the current directory.
std::string ini_append_name(const char* file_name);

// 1 for "on" and words beginning with y, 0 for "off" and words beginning with n, else -1.
int ini_switch_value(const char* value);

// Shared by the section handlers: the bad-data report (waits for a key) and the key
// "debug" that every section accepts.
void ini_bad_data(const char* section, const char* key, const char* value);
void ini_debug_key(const char* section, const char* key, const char* value, int switch_value);
