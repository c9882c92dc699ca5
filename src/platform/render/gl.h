// The GL entry points the renderer uses (OpenGL ES 3.0 / WebGL 2) and small
// owners for GL objects. Internal to the render module.
#pragma once

#include <GLES3/gl3.h>

#include <span>
#include <string>
#include <utility>

namespace engine::gl {

struct ProgramSource {
  const char* name;  // for the error
  const char* vertex;
  const char* fragment;
};

/// Builds one program per source into `programs` (as many, in order). On
/// failure every one is 0 and `error` has the first fault in order, with the
/// compiler's or linker's log. The whole batch is waited for once.
bool BuildPrograms(std::span<const ProgramSource> sources, std::span<GLuint> programs,
                   std::string& error);

/// Name of a glGetError code ("GL_INVALID_ENUM").
const char* ErrorName(GLenum code);

}  // namespace engine::gl
