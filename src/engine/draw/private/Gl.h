#pragma once

// The one place that picks the GL: OpenGL 3.3 core on the desktop (functions through libepoxy),
// OpenGL ES 3.0 in the browser (WebGL2). The engine uses only what both have. Shaders are
// written once, without a #version line: `shaders::build` puts kGlslPrelude in front of each.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::gl {

#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslPrelude =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
// WebGL refuses any wait for the GPU.
inline constexpr GLuint64 kLongestSyncWaitNs = 0;
#else
inline constexpr const char* kGlslPrelude = "#version 330 core\n";
// A frame that has not been drawn in a second will not be; the next one goes ahead.
inline constexpr GLuint64 kLongestSyncWaitNs = 1000000000;
#endif

}  // namespace engine::gl
