/*
 * The type-ahead buffer is a ring. head_ is the oldest key and count_ the number held, so pop
 * moves head_ on and push writes just past the last key.
 */
#include "pc/input/keyboard.h"

namespace pc {

bool Keyboard::push(std::uint8_t scan_code, std::uint8_t character) {
    if (count_ >= kCapacity)
        return false;
    // With head_ 14 and count_ 3, the new key lands in slot 1.
    buffer_[(head_ + count_) % kCapacity] = static_cast<std::uint16_t>(scan_code << 8 | character);
    ++count_;
    return true;
}

std::uint16_t Keyboard::peek() const {
    return count_ > 0 ? buffer_[head_] : 0;
}

std::uint16_t Keyboard::pop() {
    if (count_ == 0)
        return 0;
    const std::uint16_t key = buffer_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return key;
}

}  // namespace pc
