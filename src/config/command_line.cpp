// Placeholder until the real option scanner lands: -D only.
#include "config/command_line.h"

#include <cstring>

#include "config/settings.h"

namespace {
int unread = 1;
}

int parse_command_line(int argc, char** argv) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        for (const char* p = argv[i] + 1; *p; ++p) {
            if (*p == 'D') ++settings.debug;
        }
    }
    unread = i;
    return 0;
}
int first_unread_argument() { return unread; }
