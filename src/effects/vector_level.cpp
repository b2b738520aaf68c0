#include "effects/vector_level.h"

namespace vector_level {

namespace {

bool processor_has_avx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool avx2_allowed = true;

}  // namespace

bool avx2_active() {
    static const bool available = processor_has_avx2();
    return available && avx2_allowed;
}

void allow_avx2(bool allowed) {
    avx2_allowed = allowed;
}

}  // namespace vector_level
