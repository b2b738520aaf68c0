// The INI file reader.
#pragma once

void ini_read(const char* file_name);
