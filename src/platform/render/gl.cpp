#include "platform/render/gl.h"

#include <vector>

namespace engine::gl {

namespace {
GLuint StartShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

/// Why `shader` did not compile; empty when it did.
std::string CompileFault(const char* program, GLenum kind, GLuint shader) {
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return {};
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return std::string(program) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
         " shader does not compile: " + log.data();
}

std::string LinkFault(const char* name, GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return std::string(name) + " program does not link: " + log.data();
}
}  // namespace

// Every shader is compiled and every program linked before any is asked
// whether it built: each question waits for the GPU's answer, which in a
// browser is another process's, so asking between the steps would wait for
// each compile in turn. A program that linked had both shaders compile, so
// only a failed link looks at them, for the compiler's own words.
bool BuildPrograms(std::span<const ProgramSource> sources, std::span<GLuint> programs,
                   std::string& error) {
  struct Started {
    GLuint vertex, fragment, program;
  };
  std::vector<Started> started;
  started.reserve(sources.size());
  for (const ProgramSource& s : sources) {
    Started b{StartShader(GL_VERTEX_SHADER, s.vertex), StartShader(GL_FRAGMENT_SHADER, s.fragment),
              glCreateProgram()};
    glAttachShader(b.program, b.vertex);
    glAttachShader(b.program, b.fragment);
    glLinkProgram(b.program);
    started.push_back(b);
  }
  error.clear();
  for (size_t i = 0; i < started.size() && error.empty(); ++i) {
    const Started& b = started[i];
    GLint linked = GL_FALSE;
    glGetProgramiv(b.program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) continue;
    error = CompileFault(sources[i].name, GL_VERTEX_SHADER, b.vertex);
    if (error.empty()) error = CompileFault(sources[i].name, GL_FRAGMENT_SHADER, b.fragment);
    if (error.empty()) error = LinkFault(sources[i].name, b.program);
  }
  for (size_t i = 0; i < started.size(); ++i) {
    glDeleteShader(started[i].vertex);
    glDeleteShader(started[i].fragment);
    if (!error.empty()) glDeleteProgram(started[i].program);
    if (i < programs.size()) programs[i] = error.empty() ? started[i].program : 0;
  }
  return error.empty();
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
