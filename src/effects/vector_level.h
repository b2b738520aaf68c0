// Run-time choice between the kernels' two builds: the baseline (SSE2 on x86-64) and the
// same code compiled for AVX2, taken when the processor has it. A kernel is written once as
// a plain function; `run_best<kernel>(arguments...)` runs it through an AVX2 copy into which
// every call is inlined, so the vectoriser and the intrinsics inside use the wider
// instructions.
#pragma once

namespace vector_level {

// Whether the AVX2 builds are in use: the processor has AVX2 and they are not turned off.
bool avx2_active();
// Turns the AVX2 builds off (false) or back on where the processor has them (true), so tests
// can check both builds against the same references.
void allow_avx2(bool allowed);
// The same for the kernels that also have an AVX-512 build (512-bit byte and word
// operations); it is used only while the AVX2 builds are.
bool avx512_active();
void allow_avx512(bool allowed);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <auto kKernel, typename... Args>
__attribute__((target("avx2"), flatten)) void run_avx2(Args... arguments) {
    kKernel(arguments...);
}

template <auto kKernel, typename... Args>
__attribute__((target("avx2,avx512f,avx512bw"), flatten)) void run_avx512(Args... arguments) {
    kKernel(arguments...);
}

template <auto kKernel, typename... Args>
void run_best(Args... arguments) {
    if (avx2_active()) {
        run_avx2<kKernel>(arguments...);
    } else {
        kKernel(arguments...);
    }
}

// Clang builds have no separate AVX2 kernels (see byte_vectors.h).
#if defined(__clang__)
constexpr bool kWideKernels = false;
#else
constexpr bool kWideKernels = true;
#endif

// Runs `kBaseline`, or `kWide` (a kernel written for AVX2) through an AVX2 copy where the
// processor has it.
template <auto kBaseline, auto kWide, typename... Args>
void run_either(Args... arguments) {
    if (kWideKernels && avx2_active()) {
        run_avx2<kWide>(arguments...);
    } else {
        kBaseline(arguments...);
    }
}

// `run_either` with a third kernel written for AVX-512, where the processor has it.
template <auto kBaseline, auto kWide, auto kWidest, typename... Args>
void run_widest(Args... arguments) {
    if (kWideKernels && avx512_active()) {
        run_avx512<kWidest>(arguments...);
    } else {
        run_either<kBaseline, kWide>(arguments...);
    }
}
#else
// Elsewhere the baseline kernels alone.
template <auto kKernel, typename... Args>
void run_best(Args... arguments) {
    kKernel(arguments...);
}

template <auto kBaseline, auto kWide, typename... Args>
void run_either(Args... arguments) {
    kBaseline(arguments...);
}

template <auto kBaseline, auto kWide, auto kWidest, typename... Args>
void run_widest(Args... arguments) {
    kBaseline(arguments...);
}
#endif

}  // namespace vector_level
