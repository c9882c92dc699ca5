/*
 * Turns a pair of GLSL sources into a linked program and gives GL error codes readable text.
 * Building goes in stages, vertex shader, fragment shader, then link; the first stage to fail ends
 * the build, releases the GL objects made so far and leaves its log in the caller's error string.
 * A context must be current on the calling thread.
 */
#include "platform/render/gl.h"

#include <vector>

namespace engine::gl {

namespace {
GLuint Compile(const char* program, GLenum kind, const char* source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the closing null and is 0 when there is no log, so at least one
  // zeroed byte is kept and log.data() stays a valid C string.
  std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error = std::string(program) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
          " shader does not compile: " + log.data();
  glDeleteShader(shader);
  return 0;
}
}  // namespace

GLuint BuildProgram(const char* name, const char* vertex, const char* fragment,
                    std::string& error) {
  GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are just flagged for deletion here; GL frees them when the program holding
  // them goes, so neither outcome of the link has to clean them up.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error = std::string(name) + " program does not link: " + log.data();
  glDeleteProgram(program);
  return 0;
}

const char* ErrorName(GLenum code) {
  switch (code) {
    case GL_NO_ERROR:
      return "GL_NO_ERROR";
    case GL_INVALID_ENUM:
      return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
      return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
      return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
      return "GL_OUT_OF_MEMORY";
    default:
      return "unknown GL error";
  }
}

}  // namespace engine::gl
