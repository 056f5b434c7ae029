/*
 * Compiles a vertex and a fragment shader and links them into a program, logging a failure where
 * it happens and passing it on as 0.
 */
#include "engine/draw/private/GlShaders.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/draw/private/Gl.h"

namespace engine::shaders {

namespace {

GLuint compile(GLenum type, const char* source, const char* label) {
    const GLuint shader = glCreateShader(type);
    // The prelude goes first because GLSL wants its #version line ahead of all other code.
    const char* const parts[] = {gl::kGlslPrelude, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024];
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        log::error(std::string("renderer: shader ") + label + " does not compile: " + info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

unsigned build(const char* vertexSource, const char* fragmentSource, const char* label) {
    // Both are compiled before either is checked, so errors in both get logged.
    const GLuint v = compile(GL_VERTEX_SHADER, vertexSource, label),
                 f = compile(GL_FRAGMENT_SHADER, fragmentSource, label);
    if (!v || !f) {
        // glDeleteShader ignores 0, so the one that failed needs no test.
        glDeleteShader(v);
        glDeleteShader(f);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion and go when the program does.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        log::error(std::string("renderer: shader ") + label + " does not link");
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace engine::shaders
