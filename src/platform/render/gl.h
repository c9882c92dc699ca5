// The GL entry points the renderer uses (OpenGL ES 3.0 / WebGL 2) and small
// owners for GL objects. Internal to the render module.
#pragma once

#include <GLES3/gl3.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace engine::gl {

struct ProgramSource {
  const char* name;  // for the error
  const char* vertex;
  const char* fragment;
};

/// Programs whose shaders are compiling and which are linking, not yet asked
/// whether they built: the driver works on them while the caller does other
/// GL set-up. What it holds is deleted with it unless FinishPrograms took it.
class ProgramBatch {
 public:
  ProgramBatch() = default;
  ProgramBatch(const ProgramBatch&) = delete;
  ProgramBatch& operator=(const ProgramBatch&) = delete;
  ProgramBatch(ProgramBatch&& other) noexcept : started_(std::exchange(other.started_, {})) {}
  ProgramBatch& operator=(ProgramBatch&& other) noexcept;
  ~ProgramBatch();

 private:
  struct Started {
    GLuint vertex, fragment, program;
  };
  std::vector<Started> started_;
  friend ProgramBatch StartPrograms(std::span<const ProgramSource> sources);
  friend bool FinishPrograms(ProgramBatch& batch, std::span<const ProgramSource> sources,
                             std::span<GLuint> programs, std::string& error);
};

/// Starts one program per source (compile and link), in order.
ProgramBatch StartPrograms(std::span<const ProgramSource> sources);

/// Waits for `batch`, started from the same `sources`, and hands its
/// programs to `programs` (as many, in order); the batch is empty after. On
/// failure every one is 0 and `error` has the first fault in order, with the
/// compiler's or linker's log. The whole batch is waited for once.
bool FinishPrograms(ProgramBatch& batch, std::span<const ProgramSource> sources,
                    std::span<GLuint> programs, std::string& error);

/// StartPrograms and FinishPrograms at once.
bool BuildPrograms(std::span<const ProgramSource> sources, std::span<GLuint> programs,
                   std::string& error);

/// Name of a glGetError code ("GL_INVALID_ENUM").
const char* ErrorName(GLenum code);

}  // namespace engine::gl
