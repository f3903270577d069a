#pragma once
// A shader program built from GLSL sources that follow the version line (kGlslHeader) and a
// block of defines choosing among variants. Needs a current OpenGL 3.3 context.

#include <string_view>

namespace engine {

// The linked program, or 0 when a shader does not compile or the program does not link: logged
// with `name`, what the program draws ("sky", "edge smoothing").
unsigned linkProgram(const char* vertex, const char* fragment, std::string_view defines,
                     std::string_view name);

}  // namespace engine
