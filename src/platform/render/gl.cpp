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

ProgramBatch& ProgramBatch::operator=(ProgramBatch&& other) noexcept {
  if (this != &other) {
    ProgramBatch dropped(std::move(*this));
    started_ = std::exchange(other.started_, {});
  }
  return *this;
}

ProgramBatch::~ProgramBatch() {
  for (const Started& b : started_) {
    glDeleteShader(b.vertex);
    glDeleteShader(b.fragment);
    glDeleteProgram(b.program);
  }
}

// Every shader is compiled and every program linked before any is asked
// whether it built: each question waits for the GPU's answer, which in a
// browser is another process's, so asking between the steps would wait for
// each compile in turn. The batch is sent on its way at once, so the GPU
// works on it while the caller goes on with the rest of its set-up.
ProgramBatch StartPrograms(std::span<const ProgramSource> sources) {
  ProgramBatch batch;
  batch.started_.reserve(sources.size());
  for (const ProgramSource& s : sources) {
    ProgramBatch::Started b{StartShader(GL_VERTEX_SHADER, s.vertex),
                            StartShader(GL_FRAGMENT_SHADER, s.fragment), glCreateProgram()};
    glAttachShader(b.program, b.vertex);
    glAttachShader(b.program, b.fragment);
    glLinkProgram(b.program);
    batch.started_.push_back(b);
  }
  glFlush();
  return batch;
}

// A program that linked had both shaders compile, so only a failed link
// looks at them, for the compiler's own words.
bool FinishPrograms(ProgramBatch& batch, std::span<const ProgramSource> sources,
                    std::span<GLuint> programs, std::string& error) {
  const std::vector<ProgramBatch::Started> started = std::exchange(batch.started_, {});
  error.clear();
  for (size_t i = 0; i < started.size() && error.empty(); ++i) {
    const ProgramBatch::Started& b = started[i];
    GLint linked = GL_FALSE;
    glGetProgramiv(b.program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) continue;
    const char* name = i < sources.size() ? sources[i].name : "unnamed";
    error = CompileFault(name, GL_VERTEX_SHADER, b.vertex);
    if (error.empty()) error = CompileFault(name, GL_FRAGMENT_SHADER, b.fragment);
    if (error.empty()) error = LinkFault(name, b.program);
  }
  for (size_t i = 0; i < started.size(); ++i) {
    glDeleteShader(started[i].vertex);
    glDeleteShader(started[i].fragment);
    if (!error.empty()) glDeleteProgram(started[i].program);
    if (i < programs.size()) programs[i] = error.empty() ? started[i].program : 0;
  }
  return error.empty();
}

bool BuildPrograms(std::span<const ProgramSource> sources, std::span<GLuint> programs,
                   std::string& error) {
  ProgramBatch batch = StartPrograms(sources);
  return FinishPrograms(batch, sources, programs, error);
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
