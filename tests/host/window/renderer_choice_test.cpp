// The window's default renderer: SDL's software renderer where the only OpenGL draws on the
// processor, or when asking which OpenGL there is got no answer; SDL's choice otherwise.
#include "host/window/renderer_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(RendererChoice, SoftwareRasterisersAreToldFromGpus) {
    struct Case {
        std::optional<std::string> gl_renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"LLVMPIPE (LLVM 17.0.0, 128 bits)", true},
        {std::nullopt, true},  // no answer: OpenGL hung or crashed in the probe
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Intel(R) UHD Graphics 620)", false},
        {"", false},  // no context at all: SDL falls back by itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::prefer_software_renderer(c.gl_renderer), c.software)
            << (c.gl_renderer ? *c.gl_renderer : "(no answer)");
    }
}

}  // namespace
