// The mouse driver behind int 33h (functions 0..3) on a 640x200 grid.
#pragma once

#include <cstdint>

namespace pc {

class Mouse {
  public:
    void set_position(int x, int y);  // clamped to 0..639, 0..199
    void set_buttons(std::uint16_t buttons) { buttons_ = buttons; }
    std::uint16_t x() const { return x_; }
    std::uint16_t y() const { return y_; }
    std::uint16_t buttons() const { return buttons_; }
    void show() { ++visible_; }
    void hide() { --visible_; }
    bool pointer_visible() const { return visible_ > 0; }
    void reset() { visible_ = 0; }

  private:
    std::uint16_t x_ = 320, y_ = 100, buttons_ = 0;
    int visible_ = 0;
};

}  // namespace pc
