#include "effects/vector_level.h"

namespace vector_level {

namespace {

// Unoptimised builds (the sanitizer build) do not inline the kernels' helpers into the AVX2
// copies, so AVX2 vectors would cross calls compiled without AVX2 (a different calling
// convention): they run the baseline kernels only.
bool processor_has_avx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && defined(__OPTIMIZE__)
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool processor_has_avx512() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && defined(__OPTIMIZE__)
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
#else
    return false;
#endif
}

bool avx2_allowed = true;
bool avx512_allowed = true;

}  // namespace

bool avx2_active() {
    static const bool available = processor_has_avx2();
    return available && avx2_allowed;
}

void allow_avx2(bool allowed) {
    avx2_allowed = allowed;
}

bool avx512_active() {
    static const bool available = processor_has_avx512();
    return available && avx512_allowed && avx2_active();
}

void allow_avx512(bool allowed) {
    avx512_allowed = allowed;
}

}  // namespace vector_level
