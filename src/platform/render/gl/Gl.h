#pragma once
// OpenGL 3.3 core entry points, linked directly from the system's libGL (Mesa exports them all);
// in the browser, OpenGL ES 3.0 on WebGL2. The shaders are written once in the GLSL both accept,
// after the version line of each (kGlslHeader).

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

namespace engine {
// The context a window asks for: OpenGL 3.3 core, or OpenGL ES 3.0 (WebGL2).
#ifdef __EMSCRIPTEN__
inline constexpr bool kGlEs = true;
inline constexpr int kGlMajorVersion = 3, kGlMinorVersion = 0;
inline constexpr const char* kGlslVersion = "#version 300 es";
inline constexpr const char* kGlslHeader = "#version 300 es\nprecision highp float;\n";
#else
inline constexpr bool kGlEs = false;
inline constexpr int kGlMajorVersion = 3, kGlMinorVersion = 3;
inline constexpr const char* kGlslVersion = "#version 330 core";
inline constexpr const char* kGlslHeader = "#version 330 core\n";
#endif
}  // namespace engine
