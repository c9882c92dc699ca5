// HeadlessContext: an OpenGL ES 3.0 context with no window, for tests,
// benchmarks and screenshots on machines without a display.
//
// EGL's surfaceless platform (Mesa) needs no display server at all; where
// it is missing we fall back to the default display with a 1 x 1 pbuffer.
// Either way the picture goes into our own framebuffer: a multisampled
// colour and depth target, resolved into a plain one for reading. Where
// the context offers multisampled textures (ES 3.1) the colour target is
// one, resolved by a small shader of ours: the driver's own resolve (a
// framebuffer blit) builds its shaders anew in every process, which costs
// the first picture more than the frame itself, while ours is built like
// the game's (and kept in the driver's shader cache). The EGL
// display is not terminated on destruction: displays are shared per
// process and terminating one would end every other context on it.
//
// The browser has no EGL: there the game draws into its canvas, and
// HeadlessContext::Create says so instead of making a context.
#if defined(__EMSCRIPTEN__)

#include "platform/render/render.h"

namespace engine {

// Holds nothing in the browser, but the type must be complete where the destructor below is
// defined, because the owning pointer to it is destroyed there.
struct HeadlessContext::Egl {};

HeadlessContext::HeadlessContext() = default;
HeadlessContext::~HeadlessContext() = default;

Result<std::unique_ptr<HeadlessContext>> HeadlessContext::Create(const HeadlessContextSettings&) {
  return Fail("headless GL: there is no offscreen context in the browser; draw into the canvas");
}

// Unreachable: no context is ever made in the browser.
void HeadlessContext::MakeCurrent() {}
void HeadlessContext::RenderFrame(Renderer&, Scene&) {}
Image HeadlessContext::ReadPixels() {
  return {};
}
bool HeadlessContext::SavePng(const std::string&, std::string& error) {
  error = "headless GL: no offscreen context in the browser";
  return false;
}

}  // namespace engine

#else

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl31.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/render/gl.h"
#include "platform/render/render.h"

namespace engine {

namespace {

// Limit for each side of the picture. At the limit ReadPixels fills 8192 * 8192 * 4 bytes, which
// is 256 MiB.
constexpr int kMaxSide = 8192;  // pixels

const char* EglErrorName(EGLint code) {
  switch (code) {
    case EGL_SUCCESS:
      return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
      return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
      return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
      return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
      return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONTEXT:
      return "EGL_BAD_CONTEXT";
    case EGL_BAD_CONFIG:
      return "EGL_BAD_CONFIG";
    case EGL_BAD_CURRENT_SURFACE:
      return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
      return "EGL_BAD_DISPLAY";
    case EGL_BAD_SURFACE:
      return "EGL_BAD_SURFACE";
    case EGL_BAD_MATCH:
      return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER:
      return "EGL_BAD_PARAMETER";
    case EGL_BAD_NATIVE_PIXMAP:
      return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
      return "EGL_BAD_NATIVE_WINDOW";
    case EGL_CONTEXT_LOST:
      return "EGL_CONTEXT_LOST";
    default:
      return "unknown EGL error";
  }
}

// eglGetError reports the thread's latest EGL call and resets the code, so this has to run
// straight after the failing call, before cleanup makes further EGL calls.
std::string EglFailure(const char* what) {
  return std::string(what) + " failed with " + EglErrorName(eglGetError());
}

// Matches whole names in a space-separated list. Looking for "EGL_EXT_platform" in
// "EGL_EXT_platform_base" finds the text, but the next character is '_', so the search goes on one
// character later. A null list counts as offering nothing.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

// The average of a pixel's samples, as the blit resolve makes it: a
// triangle over the whole target, one texel fetch a sample.
constexpr const char* kResolveVertex = R"(#version 310 es
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr const char* kResolveFragment = R"(#version 310 es
precision highp float;
precision highp sampler2DMS;
uniform sampler2DMS uSamples;
uniform int uCount;
out vec4 colour;
void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < uCount; ++i) sum += texelFetch(uSamples, at, i);
  colour = sum / float(uCount);
}
)";

// Whether the current context is OpenGL ES 3.1 or later.
bool OffersEs31() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major > 3 || (major == 3 && minor >= 1);
}

}  // namespace

struct HeadlessContext::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;  // only on the pbuffer path
  GLuint drawFramebuffer = 0, colour = 0, depth = 0;
  GLuint resolveFramebuffer = 0, resolveColour = 0;
  int samples = 0;
  // The shader resolve: the multisampled colour texture (then `colour` is
  // 0), the program and the empty vertex array it draws with.
  GLuint colourSamples = 0, resolveProgram = 0, resolveVertices = 0;
  GLint resolveCount = -1, resolveSamples = 0;

  // Opens `display` and makes a current ES 3 context on it; on failure
  // returns the reason and leaves nothing behind.
  std::string Open(EGLDisplay candidate, bool surfaceless) {
    if (candidate == EGL_NO_DISPLAY) return "no display";
    EGLint major = 0, minor = 0;
    if (!eglInitialize(candidate, &major, &minor)) return EglFailure("eglInitialize");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return EglFailure("eglBindAPI");
    // The surface type is spelled out even when it is 0, because EGL's default asks for window
    // support, which a display without windows need not offer. No depth size is requested, since
    // depth lives in our own renderbuffer.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
                                       EGL_SURFACE_TYPE,
                                       surfaceless ? 0 : EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(candidate, configAttributes, &config, 1, &found)) {
      return EglFailure("eglChooseConfig");
    }
    // eglChooseConfig also succeeds when nothing matches, so the count needs its own check.
    if (found == 0) return "no EGL configuration offers OpenGL ES 3";
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                        EGL_NONE};
    EGLContext made = eglCreateContext(candidate, config, EGL_NO_CONTEXT, contextAttributes);
    if (made == EGL_NO_CONTEXT) return EglFailure("eglCreateContext");
    EGLSurface madeSurface = EGL_NO_SURFACE;
    if (!surfaceless) {
      // The surface exists just so that the context can be made current; the picture's size is set
      // in MakeFramebuffers.
      const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
      madeSurface = eglCreatePbufferSurface(candidate, config, pbuffer);
      if (madeSurface == EGL_NO_SURFACE) {
        std::string why = EglFailure("eglCreatePbufferSurface");
        eglDestroyContext(candidate, made);
        return why;
      }
    }
    // On the surfaceless path both surfaces are EGL_NO_SURFACE, which works when the
    // implementation supports surfaceless contexts; otherwise the call fails and the reason goes
    // back to Create.
    if (!eglMakeCurrent(candidate, madeSurface, madeSurface, made)) {
      std::string why = EglFailure("eglMakeCurrent");
      if (madeSurface != EGL_NO_SURFACE) eglDestroySurface(candidate, madeSurface);
      eglDestroyContext(candidate, made);
      return why;
    }
    // The members are filled in once nothing can fail any more, so after a failed attempt Create
    // can call Open again on another display.
    display = candidate;
    context = made;
    surface = madeSurface;
    return {};
  }

  std::string MakeFramebuffers(int width, int height, int wantedSamples) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::clamp(wantedSamples, 0, static_cast<int>(maxSamples));
    if (samples == 1) samples = 0;
    glGenFramebuffers(1, &drawFramebuffer);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    if (samples > 0 && OffersEs31() && MakeShaderResolve()) {
      glGenTextures(1, &colourSamples);
      glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, colourSamples);
      glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, width, height,
                                GL_TRUE);
      // The driver may keep more samples than asked for; all are averaged.
      glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &resolveSamples);
      glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                             colourSamples, 0);
      glDeleteRenderbuffers(1, &colour);
      colour = 0;
    } else {
      glBindRenderbuffer(GL_RENDERBUFFER, colour);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        status != GL_FRAMEBUFFER_COMPLETE) {
      return "the offscreen framebuffer is incomplete (status " + std::to_string(status) + ")";
    }
    if (samples > 0) {
      glGenFramebuffers(1, &resolveFramebuffer);
      glGenRenderbuffers(1, &resolveColour);
      glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
      glBindRenderbuffer(GL_RENDERBUFFER, resolveColour);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                resolveColour);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return "the offscreen resolve framebuffer is incomplete";
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
      return std::string("making the offscreen framebuffer failed with ") + gl::ErrorName(e);
    }
    return {};
  }

  // Builds the resolve program; false (and nothing kept) when the driver
  // will not, and the blit resolves instead.
  bool MakeShaderResolve() {
    std::string why;
    const gl::ProgramSource source{"resolve", kResolveVertex, kResolveFragment};
    if (!gl::BuildPrograms({&source, 1}, {&resolveProgram, 1}, why)) return false;
    resolveCount = glGetUniformLocation(resolveProgram, "uCount");
    const GLint samplesAt = glGetUniformLocation(resolveProgram, "uSamples");
    glUseProgram(resolveProgram);
    glUniform1i(samplesAt, 0);
    glUseProgram(0);
    glGenVertexArrays(1, &resolveVertices);
    return true;
  }

  // Averages the samples into the resolve target, leaving every piece of
  // state it touches as the game left it.
  void Resolve(int width, int height) {
    if (!colourSamples) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
      glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      return;
    }
    GLint program = 0, vertices = 0, activeTexture = 0, texture = 0, viewport[4] = {};
    GLboolean mask[4] = {};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertices);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &texture);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const GLenum switches[] = {GL_BLEND,        GL_DEPTH_TEST,   GL_CULL_FACE,
                               GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_RASTERIZER_DISCARD};
    GLboolean wasOn[std::size(switches)] = {};
    for (size_t i = 0; i < std::size(switches); ++i) {
      wasOn[i] = glIsEnabled(switches[i]);
      glDisable(switches[i]);
    }

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
    glViewport(0, 0, width, height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(resolveProgram);
    glUniform1i(resolveCount, resolveSamples);
    glBindVertexArray(resolveVertices);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, colourSamples);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glBindVertexArray(static_cast<GLuint>(vertices));
    glUseProgram(static_cast<GLuint>(program));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    for (size_t i = 0; i < std::size(switches); ++i) {
      if (wasOn[i]) glEnable(switches[i]);
    }
  }

  ~Egl() {
    if (context == EGL_NO_CONTEXT) return;
    if (eglMakeCurrent(display, surface, surface, context)) {
      GLuint framebuffers[] = {drawFramebuffer, resolveFramebuffer};
      glDeleteFramebuffers(2, framebuffers);
      GLuint renderbuffers[] = {colour, depth, resolveColour};
      glDeleteRenderbuffers(3, renderbuffers);
      glDeleteTextures(1, &colourSamples);
      glDeleteVertexArrays(1, &resolveVertices);
      glDeleteProgram(resolveProgram);
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    eglDestroyContext(display, context);
    eglReleaseThread();
  }
};

HeadlessContext::HeadlessContext() = default;
HeadlessContext::~HeadlessContext() = default;

Result<std::unique_ptr<HeadlessContext>> HeadlessContext::Create(
    const HeadlessContextSettings& settings) {
  if (settings.width < 1 || settings.height < 1 || settings.width > kMaxSide ||
      settings.height > kMaxSide) {
    return Fail("headless GL: size " + std::to_string(settings.width) + "x" +
                std::to_string(settings.height) + " is not within 1.." + std::to_string(kMaxSide));
  }
  auto egl = std::make_unique<Egl>();
  std::string surfacelessWhy = "EGL_MESA_platform_surfaceless is not offered";
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
#if defined(EGL_PLATFORM_SURFACELESS_MESA)
  if (getPlatformDisplay && HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    surfacelessWhy = egl->Open(
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), true);
  }
#else
  (void)clientExtensions;
  (void)getPlatformDisplay;
#endif
  if (egl->context == EGL_NO_CONTEXT) {
    std::string pbufferWhy = egl->Open(eglGetDisplay(EGL_DEFAULT_DISPLAY), false);
    if (egl->context == EGL_NO_CONTEXT) {
      return Fail("headless GL: no OpenGL ES 3 context. Surfaceless platform: " + surfacelessWhy +
                  ". Default display with a pbuffer: " + pbufferWhy + ".");
    }
  }
  if (std::string why = egl->MakeFramebuffers(settings.width, settings.height, settings.samples);
      !why.empty()) {
    return Fail("headless GL: " + why);
  }
  std::unique_ptr<HeadlessContext> made(new HeadlessContext());
  made->egl_ = std::move(egl);
  made->width_ = settings.width;
  made->height_ = settings.height;
  return made;
}

// Binds the framebuffer as well as the context, since other code may have bound another one or
// made another context current in between.
void HeadlessContext::MakeCurrent() {
  eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context);
  glBindFramebuffer(GL_FRAMEBUFFER, egl_->drawFramebuffer);
}

void HeadlessContext::RenderFrame(Renderer& renderer, Scene& scene) {
  MakeCurrent();
  renderer.Render(scene, width_, height_);
}

Image HeadlessContext::ReadPixels() {
  MakeCurrent();
  Image image;
  image.width = width_;
  image.height = height_;
  image.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
  if (egl_->samples > 0) {
    egl_->Resolve(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, egl_->resolveFramebuffer);
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, egl_->drawFramebuffer);
  // GL reads bottom row first; Image keeps the top row first.
  const size_t row = static_cast<size_t>(width_) * 4;
  for (int y = 0; y < height_ / 2; ++y) {
    uint8_t* a = &image.rgba[static_cast<size_t>(y) * row];
    uint8_t* b = &image.rgba[static_cast<size_t>(height_ - 1 - y) * row];
    std::swap_ranges(a, a + row, b);
  }
  return image;
}

bool HeadlessContext::SavePng(const std::string& path, std::string& error) {
  return WritePng(ReadPixels(), path, error);
}

}  // namespace engine

#endif  // __EMSCRIPTEN__
