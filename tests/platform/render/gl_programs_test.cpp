#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_fixture.h"
#include "platform/render/gl.h"

namespace engine {
namespace {

constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
out float vShade;
void main() { vShade = aPosition.x; gl_Position = vec4(aPosition, 1.0); })";
constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
in float vShade;
out vec4 colour;
void main() { colour = vec4(vShade); })";
constexpr const char* kBroken = R"(#version 300 es
void main() { gl_Position = vec4(undeclared, 1.0); })";
// Reads a value no vertex shader writes: compiles, does not link.
constexpr const char* kUnfed = R"(#version 300 es
precision mediump float;
in vec3 vNever;
out vec4 colour;
void main() { colour = vec4(vNever, 1.0); })";

// Programs are built as one batch; a fault anywhere in it names the
// program and the stage, and leaves no program of the batch behind.
TEST(GlPrograms, ABatchBuildsWholeOrNotAtAllAndNamesItsFirstFault) {
  testing::Gl& gl = testing::Gl::Get();
  ASSERT_TRUE(gl.context) << gl.error;
  gl.context->MakeCurrent();
  struct Case {
    const char* what;
    std::vector<gl::ProgramSource> sources;
    std::string fault;  // the start of the error; empty: all build
  };
  const Case cases[] = {
      {"all sound", {{"a", kVertex, kFragment}, {"b", kVertex, kFragment}}, ""},
      {"a vertex shader",
       {{"a", kVertex, kFragment}, {"b", kBroken, kFragment}},
       "b vertex shader does not compile: "},
      {"a fragment shader",
       {{"a", kVertex, kBroken}, {"b", kBroken, kFragment}},
       "a fragment shader does not compile: "},
      {"a link", {{"a", kVertex, kUnfed}, {"b", kVertex, kFragment}}, "a program does not link: "},
  };
  for (const Case& c : cases) {
    std::vector<GLuint> programs(c.sources.size(), 12345);
    std::string error = "left over";
    const bool built = gl::BuildPrograms(c.sources, programs, error);
    EXPECT_EQ(built, c.fault.empty()) << c.what;
    for (GLuint p : programs) {
      EXPECT_EQ(p != 0, c.fault.empty()) << c.what;
      EXPECT_EQ(p != 0 && glIsProgram(p), c.fault.empty()) << c.what;
      if (p) glDeleteProgram(p);
    }
    if (c.fault.empty()) {
      EXPECT_EQ(error, "") << c.what;
    } else {
      EXPECT_EQ(error.substr(0, c.fault.size()), c.fault) << c.what << ": " << error;
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace engine
