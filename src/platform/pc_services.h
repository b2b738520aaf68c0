// PC services used across Morvane: delay, retrace wait, memory figure, CPU class, mouse.
#pragma once

#include <cstdint>

void delay_ms(std::uint16_t ms);
void wait_retrace();
std::int32_t free_dos_memory();
int cpu_class();
int mouse_present();
void mouse_call(std::uint16_t& ax, std::uint16_t& bx, std::uint16_t& cx, std::uint16_t& dx);
