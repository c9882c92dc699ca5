// The GL entry points the renderer uses (OpenGL ES 3.0 / WebGL 2) and small
// owners for GL objects. Internal to the render module.
#pragma once

#include <GLES3/gl3.h>

#include <string>
#include <utility>

namespace engine::gl {

/// Builds a program from two shader sources; 0 and `error` with the
/// compiler's log on failure.
GLuint BuildProgram(const char* name, const char* vertex, const char* fragment, std::string& error);

/// Name of a glGetError code ("GL_INVALID_ENUM").
const char* ErrorName(GLenum code);

}  // namespace engine::gl
