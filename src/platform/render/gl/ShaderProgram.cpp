/*
 * Turns a pair of GLSL sources into a linked program, with 0 standing for any failure. Each stage
 * is compiled on its own from the shared header, the defines and its source, then both are
 * attached and linked. A step that fails logs the driver's message and deletes the objects made so
 * far.
 */
#include "platform/render/gl/ShaderProgram.h"

#include <array>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/gl/Gl.h"

namespace engine {

namespace {

unsigned compile(GLenum kind, std::string_view defines, const char* source,
                 std::string_view name) {
    const GLuint s = glCreateShader(kind);
    const char* parts[] = {kGlslHeader, defines.data(), source};
    // A length of -1 means the part ends in a null; the defines are a string_view, which need not,
    // so their size is passed.
    const GLint lengths[] = {-1, static_cast<GLint>(defines.size()), -1};
    glShaderSource(s, 3, parts, lengths);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> text{};
        glGetShaderInfoLog(s, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log().error("renderer: the " + std::string(name) + " " +
                    (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                    " shader does not compile: " + text.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

unsigned linkProgram(const char* vertex, const char* fragment, std::string_view defines,
                     std::string_view name) {
    const GLuint vs = compile(GL_VERTEX_SHADER, defines, vertex, name);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, defines, fragment, name);
    // Tested only after both stages have compiled, so one run logs the errors of both. Deleting
    // shader 0 does nothing.
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here and go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> text{};
        glGetProgramInfoLog(p, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log().error("renderer: the " + std::string(name) + " shaders do not link: " +
                    text.data());
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace engine
