// Video modes: graphics (VBE 100h with a 320-pixel logical line, or mode 13h) and text.
#pragma once

#include <cstdio>

void set_graphics_mode(int vesa);
void set_text_mode();
int vbe_set_window(int position);
// The start-up VBE probe and dump into the debug file; returns 1 on success.
int vesa_probe(std::FILE* file);
