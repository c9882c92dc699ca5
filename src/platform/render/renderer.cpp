// Renderer: turns a scene into GL draw calls, few of them.
//
// Problem: a course has hundreds of boxes and a phone (or llvmpipe on CI)
// pays for every draw call. Approach: every frame the live MeshRenderers
// (kept by the scene's RenderWorld) are culled against the view and
// sorted into one bucket per primitive and opacity; each bucket is one
// instanced draw, with the model matrix and colours as per-instance
// attributes in one shared buffer. The sky is one full-screen triangle,
// each rope one tube built on the CPU, the contact shadows one instanced
// draw, all particles and trails one or two draws (see-through, glowing),
// the whole interface one draw (rectangles and text share a shader and the
// font atlas). A frame is therefore about fifteen draws whatever the
// number of objects.
//
// Resolution: below scale 1 (a slow GPU, see SceneScale) the 3D part goes
// into a colour texture and depth buffer of its own, kept while the size
// holds, and one full-screen triangle stretches it over the viewport; the
// overlay is then drawn at the viewport's own resolution.
//
// Order: sky, solid meshes, ropes, contact shadows (they lie on what is
// solid), see-through meshes farthest first, particles and trails (depth
// tested, not written), then the overlay on top.
//
// Assumes: a current OpenGL ES 3.0 context (or WebGL 2) and nothing else of
// it; no extensions, no desktop-only calls. Scratch arrays live across
// frames, so a steady frame allocates little.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>

#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/render/geometry.h"
#include "platform/render/gl.h"
#include "platform/render/render.h"
#include "platform/render/render_world.h"
#include "platform/render/shaders.h"
#include "platform/rope/rope.h"

namespace engine {

namespace {

// Sizes the mesh buckets and primitive arrays. Build casts 0 to 4 to PrimitiveMesh, and
// GatherMeshes skips kinds outside that range, so a new primitive needs this count raised too.
constexpr int kPrimitiveCount = 5;
constexpr float kShadowLift = 0.02f;       // units above the ground, against z-fighting
constexpr float kShadowShrink = 0.5f;      // share of the radius lost at maxDistance
constexpr float kShadowProbeStart = 0.5f;  // units above the object the ray starts
constexpr int kShadowProbeTries = 4;       // rays past the object's own colliders
constexpr int kRopeSides = 8;              // vertices around the rope tube
constexpr int kRopeSubdivisions = 2;       // curve pieces between two particles

// One instance as the mesh program reads it: the four columns of model fill attribute slots 2 to
// 5, color slot 6 and emission slot 7.
struct MeshInstance {
  Mat4 model;
  Vec4 color;
  Vec4 emission;
};
// 16 + 4 + 4 floats. PointMeshInstances steps through the struct as six Vec4 in a row, so padding
// or a new field would shift the slots.
static_assert(sizeof(MeshInstance) == 24 * sizeof(float));

// A see-through instance with its distance from the camera. The distance serves only the sort and
// is dropped when the instances are copied for upload.
struct SortedInstance {
  float depth;
  MeshInstance instance;
};

// One contact shadow: centre in xyz and opacity in w, then two axes in the plane of the ground,
// already scaled by the radius. The fields are read as three Vec4 in slots 2 to 4.
struct DiscInstance {
  Vec4 centreAlpha;
  Vec4 axisU;
  Vec4 axisV;
};

// One corner of an interface quad. The last component of shape tells the kinds apart: 0 for a
// rectangle, 1 for a glyph, 2 for a triangle. The field order must match fieldSizes in Build.
struct OverlayVertex {
  Vec2 position;
  Vec2 uv;
  Vec4 color;
  Vec4 shape;
};

// One corner of a particle or trail quad, in world space. Particles use uv from -1 to 1 both ways;
// trails use it only across the ribbon and leave y at 0.
struct SoftVertex {
  Vec3 position;
  Vec2 uv;
  Vec4 color;
};

// Uniform locations shared by the world-space programs. GL silently ignores a write to location
// -1, so a program may lack some of them.
struct SceneUniforms {
  GLint viewProjection = -1, cameraPosition = -1, skyTop = -1, skyHorizon = -1, fogColor = -1,
        fogRange = -1;
};

// A name the program does not use comes back as -1, which lets SetSceneUniforms treat the sky,
// mesh, disc and soft programs alike.
SceneUniforms FindSceneUniforms(GLuint program) {
  SceneUniforms u;
  u.viewProjection = glGetUniformLocation(program, "uViewProjection");
  u.cameraPosition = glGetUniformLocation(program, "uCameraPosition");
  u.skyTop = glGetUniformLocation(program, "uSkyTop");
  u.skyHorizon = glGetUniformLocation(program, "uSkyHorizon");
  u.fogColor = glGetUniformLocation(program, "uFogColor");
  u.fogRange = glGetUniformLocation(program, "uFogRange");
  return u;
}

Vec4 ToVec4(Color c) {
  return {c.r, c.g, c.b, c.a};
}
Vec3 ToVec3(Color c) {
  return {c.r, c.g, c.b};
}
// Replaces NaN and infinity, so one bad component value does not spread into uniforms or vertices.
float Finite(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

// Everything the world-space programs need for one frame.
struct FrameView {
  Mat4 viewProjection{1};
  Vec3 cameraPosition{0};
  Vec3 skyTop{0}, skyHorizon{0};
  Vec4 fogColor{0};
  Vec2 fogRange{0};
};

// The program that u was looked up in must be in use, because glUniform calls write to the current
// program.
void SetSceneUniforms(const SceneUniforms& u, const FrameView& v) {
  glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, &v.viewProjection[0][0]);
  glUniform3fv(u.cameraPosition, 1, &v.cameraPosition.x);
  glUniform3fv(u.skyTop, 1, &v.skyTop.x);
  glUniform3fv(u.skyHorizon, 1, &v.skyHorizon.x);
  glUniform4fv(u.fogColor, 1, &v.fogColor.x);
  glUniform2fv(u.fogRange, 1, &v.fogRange.x);
}

// The six planes of a view-projection, pointing inward.
struct Frustum {
  // The normal is in xyz and the offset in w; a point is on the inner side when dot(normal, point)
  // + w is at least 0.
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    Vec4 row[4];
    // glm stores columns, so a row is collected across the four of them.
    for (int i = 0; i < 4; ++i) row[i] = Vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    // A point is inside when -w <= x <= w in clip space. The left half, x + w >= 0, is row 3 plus
    // row 0 applied to the point; the other five planes follow the same way for x, y and z.
    planes[0] = row[3] + row[0];
    planes[1] = row[3] - row[0];
    planes[2] = row[3] + row[1];
    planes[3] = row[3] - row[1];
    planes[4] = row[3] + row[2];
    planes[5] = row[3] - row[2];
    for (Vec4& p : planes) {
      // With a normal of length 1 the plane equation gives a distance in world units, which
      // Outside can compare with a radius. A plane without a direction is left as it is, to avoid
      // dividing by zero.
      float len = glm::length(Vec3(p));
      if (len > 0) p /= len;
    }
  }
  // True when the sphere lies wholly behind one plane. With radius 1, a centre 1.5 behind a plane
  // is out and one 0.5 behind is kept. A sphere near a corner can be outside the view and still
  // pass, which costs a little drawing but loses nothing visible.
  bool Outside(Vec3 centre, float radius) const {
    for (const Vec4& p : planes) {
      if (glm::dot(Vec3(p), centre) + p.w < -radius) return true;
    }
    return false;
  }
};

void PointMeshInstances(GLuint buffer, size_t byteOffset) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  for (int i = 0; i < 6; ++i) {
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          reinterpret_cast<const void*>(byteOffset + i * sizeof(Vec4)));
  }
}

}  // namespace

// Owns the GL objects and the arrays reused from frame to frame. The passes share depth, blend and
// program state, so Render's call order matters. The context must be current when this is built,
// used and destroyed.
struct Renderer::Gpu {
  GLuint skyProgram = 0, meshProgram = 0, discProgram = 0, softProgram = 0, overlayProgram = 0,
         stretchProgram = 0;
  GLint stretchScene = -1;
  // The scaled scene's buffer (none until a scale below 1 is drawn).
  GLuint sceneFramebuffer = 0, sceneColor = 0, sceneDepth = 0;
  // The size the scene buffer was made for; UseSceneBuffer compares against it to decide whether
  // to keep the buffer.
  int sceneWidth = 0, sceneHeight = 0;
  SceneUniforms skyScene, meshScene, discScene, softScene;
  GLint skyRight = -1, skyUp = -1, skyForward = -1, skyTanHalf = -1;
  GLint meshLightDirection = -1, meshLightColor = -1, meshAmbient = -1;
  GLint overlayViewport = -1, overlayAtlas = -1;
  GLint softGlow = -1;

  struct Primitive {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    // Bounding radius before scaling; GatherMeshes multiplies it by the object's largest scale.
    float radius = 0;
  } primitives[kPrimitiveCount];
  // Has no attributes. The sky and the stretch pass draw three vertices without any vertex data.
  GLuint emptyVao = 0;
  // Holds the instances of every primitive, solid ones first, refilled by GatherMeshes.
  GLuint instanceBuffer = 0;
  GLuint discVao = 0, discQuad = 0, discBuffer = 0;
  GLuint overlayVao = 0, overlayBuffer = 0;
  GLuint tubeVao = 0, tubeBuffer = 0, tubeIndices = 0;
  GLuint softVao = 0, softBuffer = 0;
  GLuint atlas = 0;

  // Scratch kept across frames.
  std::vector<MeshInstance> opaque[kPrimitiveCount];
  std::vector<SortedInstance> seeThrough[kPrimitiveCount];
  std::vector<MeshInstance> upload;
  std::vector<DiscInstance> discs;
  std::vector<geometry::Vertex> tubeVertices;
  std::vector<uint32_t> tubeIndexData;
  // The index is the value materialOf returns in DrawEffects.
  std::vector<SoftVertex> softVertices[2];  // see-through, glowing
  std::vector<ParticleBillboard> billboards;
  std::vector<TrailPoint> trailPoints;
  std::vector<OverlayVertex> overlayVertices;
  std::vector<Font::Quad> glyphs;

  // Render sets this to 0, the passes count up, and the total ends in the stats.
  int drawCalls = 0;

  // GL ignores deletes of name 0, so this also cleans up after a Build that stopped halfway.
  ~Gpu() {
    for (auto& p : primitives) {
      glDeleteVertexArrays(1, &p.vao);
      glDeleteBuffers(1, &p.vbo);
      glDeleteBuffers(1, &p.ibo);
    }
    GLuint arrays[] = {emptyVao, discVao, overlayVao, tubeVao, softVao};
    glDeleteVertexArrays(5, arrays);
    GLuint buffers[] = {instanceBuffer, discQuad,    discBuffer, overlayBuffer,
                        tubeBuffer,     tubeIndices, softBuffer};
    glDeleteBuffers(7, buffers);
    glDeleteTextures(1, &atlas);
    ReleaseSceneBuffer();
    for (GLuint p :
         {skyProgram, meshProgram, discProgram, softProgram, overlayProgram, stretchProgram}) {
      glDeleteProgram(p);
    }
  }

  // Where this frame's buckets start in the instance buffer.
  size_t opaqueStart[kPrimitiveCount] = {};
  // Counted in instances, not bytes; DrawMeshBucket turns it into a byte offset.
  size_t seeThroughStart[kPrimitiveCount] = {};

  bool Build(const Font& font, std::string& error);
  bool UseSceneBuffer(int width, int height);
  void ReleaseSceneBuffer();
  void StretchScene(int width, int height);
  void DrawSky(const FrameView& view, const Camera& camera, const Camera::Lens& lens, float aspect);
  void GatherMeshes(const FrameView& view, const RenderWorld& world, RenderStats& stats);
  void UseMeshProgram(const FrameView& view, const RenderWorld& world,
                      const RenderSettings& settings);
  void DrawMeshBucket(int kind, size_t start, size_t count);
  void DrawRopes(const RenderWorld& world, RenderStats& stats);
  void DrawSeeThrough();
  void DrawShadows(const FrameView& view, Scene& scene, const RenderWorld& world,
                   RenderStats& stats);
  void DrawEffects(const FrameView& view, Scene& scene, const Camera& camera, RenderStats& stats);
  void DrawOverlay(const Overlay& overlay, const Font& font, int width, int height,
                   RenderStats& stats);
};

// Makes the programs, vertex arrays, static meshes and font texture once. On failure error says
// why and the caller drops the whole Gpu, whose destructor frees what was already made.
bool Renderer::Gpu::Build(const Font& font, std::string& error) {
  const gl::ProgramSource sources[] = {
      {"sky", shaders::kSkyVertex, shaders::kSkyFragment},
      {"mesh", shaders::kMeshVertex, shaders::kMeshFragment},
      {"shadow", shaders::kDiscVertex, shaders::kDiscFragment},
      {"sprite", shaders::kSoftVertex, shaders::kSoftFragment},
      {"overlay", shaders::kOverlayVertex, shaders::kOverlayFragment},
      {"stretch", shaders::kStretchVertex, shaders::kStretchFragment},
  };
  GLuint built[std::size(sources)] = {};
  if (!gl::BuildPrograms(sources, built, error)) return false;
  // Must list the programs in the same order as sources, since the results are matched by index
  // alone.
  GLuint* const programs[] = {&skyProgram,  &meshProgram,    &discProgram,
                              &softProgram, &overlayProgram, &stretchProgram};
  for (size_t i = 0; i < std::size(programs); ++i) *programs[i] = built[i];
  skyScene = FindSceneUniforms(skyProgram);
  meshScene = FindSceneUniforms(meshProgram);
  discScene = FindSceneUniforms(discProgram);
  softScene = FindSceneUniforms(softProgram);
  skyRight = glGetUniformLocation(skyProgram, "uRight");
  skyUp = glGetUniformLocation(skyProgram, "uUp");
  skyForward = glGetUniformLocation(skyProgram, "uForward");
  skyTanHalf = glGetUniformLocation(skyProgram, "uTanHalf");
  meshLightDirection = glGetUniformLocation(meshProgram, "uLightDirection");
  meshLightColor = glGetUniformLocation(meshProgram, "uLightColor");
  meshAmbient = glGetUniformLocation(meshProgram, "uAmbient");
  overlayViewport = glGetUniformLocation(overlayProgram, "uViewport");
  softGlow = glGetUniformLocation(softProgram, "uGlow");
  overlayAtlas = glGetUniformLocation(overlayProgram, "uAtlas");
  stretchScene = glGetUniformLocation(stretchProgram, "uScene");

  // Made before the loop because each primitive's vertex array points its instance slots at this
  // buffer.
  glGenBuffers(1, &instanceBuffer);
  glGenVertexArrays(1, &emptyVao);
  for (int k = 0; k < kPrimitiveCount; ++k) {
    // Relies on the PrimitiveMesh values running from 0 without gaps, as k is also the bucket
    // index.
    geometry::Mesh mesh = geometry::BuildPrimitive(static_cast<PrimitiveMesh>(k));
    Primitive& p = primitives[k];
    p.indexCount = static_cast<GLsizei>(mesh.indices.size());
    p.radius = mesh.boundingRadius;
    glGenVertexArrays(1, &p.vao);
    glGenBuffers(1, &p.vbo);
    glGenBuffers(1, &p.ibo);
    // The vertex array is bound first, so that the attribute pointers and the index buffer binding
    // below are recorded in it and drawing needs only this one bind.
    glBindVertexArray(p.vao);
    glBindBuffer(GL_ARRAY_BUFFER, p.vbo);
    glBufferData(GL_ARRAY_BUFFER, mesh.vertices.size() * sizeof(geometry::Vertex),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(geometry::Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(geometry::Vertex),
                          reinterpret_cast<const void*>(sizeof(Vec3)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.ibo);
    // 16-bit indices, matching GL_UNSIGNED_SHORT in DrawMeshBucket; the two must change together.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.indices.size() * sizeof(uint16_t),
                 mesh.indices.data(), GL_STATIC_DRAW);
    // Divisor 1 advances slots 2 to 7 once per instance instead of once per vertex.
    for (int i = 2; i < 8; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribDivisor(i, 1);
    }
    // Offset 0 only gives the slots a valid source; DrawMeshBucket points them at the right bucket
    // before each draw.
    PointMeshInstances(instanceBuffer, 0);
  }

  // Two triangles covering -1 to 1, the corners of a disc's square; each instance's axes carry
  // them into the world.
  const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glGenVertexArrays(1, &discVao);
  glGenBuffers(1, &discQuad);
  glGenBuffers(1, &discBuffer);
  glBindVertexArray(discVao);
  glBindBuffer(GL_ARRAY_BUFFER, discQuad);
  glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, discBuffer);
  // Slots 2 to 4 hold the three Vec4 of DiscInstance, once per disc. Slot 1 stays unused here.
  for (int i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(2 + i);
    glVertexAttribDivisor(2 + i, 1);
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(DiscInstance),
                          reinterpret_cast<const void*>(i * sizeof(Vec4)));
  }

  // The rope tube: world-space vertices; the per-instance slots are given
  // as constants when it is drawn.
  glGenVertexArrays(1, &tubeVao);
  glGenBuffers(1, &tubeBuffer);
  glGenBuffers(1, &tubeIndices);
  glBindVertexArray(tubeVao);
  glBindBuffer(GL_ARRAY_BUFFER, tubeBuffer);
  // Only position and normal are enabled. Slots 2 to 7 must stay disabled in this vertex array, or
  // the constants set in DrawRopes would not be read.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(geometry::Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(geometry::Vertex),
                        reinterpret_cast<const void*>(sizeof(Vec3)));
  // The index binding stays with tubeVao, so DrawRopes can refill the indices after binding the
  // vertex array alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, tubeIndices);

  glGenVertexArrays(1, &softVao);
  glGenBuffers(1, &softBuffer);
  glBindVertexArray(softVao);
  glBindBuffer(GL_ARRAY_BUFFER, softBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SoftVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SoftVertex),
                        reinterpret_cast<const void*>(offsetof(SoftVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SoftVertex),
                        reinterpret_cast<const void*>(offsetof(SoftVertex, color)));

  glGenVertexArrays(1, &overlayVao);
  glGenBuffers(1, &overlayBuffer);
  glBindVertexArray(overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, overlayBuffer);
  // Components per field of OverlayVertex, in order. The running offset gives 0, 8, 16 and 32
  // bytes, which holds only while the struct has no padding.
  const GLint fieldSizes[] = {2, 2, 4, 4};
  size_t offset = 0;
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, fieldSizes[i], GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                          reinterpret_cast<const void*>(offset));
    offset += fieldSizes[i] * sizeof(float);
  }
  // Unbound so that a later index buffer binding cannot change the overlay's vertex array.
  glBindVertexArray(0);

  glGenTextures(1, &atlas);
  glBindTexture(GL_TEXTURE_2D, atlas);
  // The atlas has one byte per pixel, so a row need not be a multiple of 4 bytes long. With GL's
  // default alignment of 4, such rows would be read from the wrong place.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED,
               GL_UNSIGNED_BYTE, font.atlasPixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);

  // GL errors stay pending until asked for. Create empties the queue before calling Build, so an
  // error found here was raised in between.
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = std::string("renderer: setting up GL objects failed with ") + gl::ErrorName(e);
    return false;
  }
  return true;
}

// Binds a framebuffer of `width` x `height` for the scaled scene, made or
// remade when the size changed. False (nothing bound) when the driver
// refuses it; the scene is then drawn at the full size.
bool Renderer::Gpu::UseSceneBuffer(int width, int height) {
  // The usual case: the same size as last frame costs one bind and no allocation.
  if (sceneFramebuffer && width == sceneWidth && height == sceneHeight) {
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    return true;
  }
  // Frees the old buffer before making the new one, so the two do not take up memory together. It
  // does nothing on first use, when the names are 0.
  ReleaseSceneBuffer();
  glGenTextures(1, &sceneColor);
  glBindTexture(GL_TEXTURE_2D, sceneColor);
  // Storage made this way cannot be resized, which is why a new size means a new texture.
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Depth is only tested while the scene is drawn and is not sampled later, so a renderbuffer is
  // enough.
  glGenRenderbuffers(1, &sceneDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &sceneFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    ReleaseSceneBuffer();
    return false;
  }
  // Recorded only once the framebuffer is complete, so the early return above matches only a
  // buffer that can be drawn to.
  sceneWidth = width;
  sceneHeight = height;
  return true;
}

// Sets the names and sizes back to 0, so the call can be repeated and the next UseSceneBuffer
// builds anew.
void Renderer::Gpu::ReleaseSceneBuffer() {
  glDeleteFramebuffers(1, &sceneFramebuffer);
  glDeleteRenderbuffers(1, &sceneDepth);
  glDeleteTextures(1, &sceneColor);
  sceneFramebuffer = sceneDepth = sceneColor = 0;
  sceneWidth = sceneHeight = 0;
}

// Draws the scaled scene over the whole target. The caller must first bind the target framebuffer
// and set the full viewport, or the texture would be drawn into itself.
void Renderer::Gpu::StretchScene(int width, int height) {
  // A whole number of screen pixels per scene pixel (the floor, one pixel
  // per CSS pixel) is drawn as blocks, as a screen of that density shows
  // it, and costs software renderers half as much as smoothing; any other
  // ratio is smoothed, so pixels do not come out in uneven rows.
  const bool whole = width % sceneWidth == 0 && height % sceneHeight == 0 &&
                     width / sceneWidth == height / sceneHeight;
  // A 640 x 360 scene on 1280 x 720 gives 2 both ways and uses blocks. A 960 x 540 scene leaves a
  // remainder of 320 in width and is smoothed.
  const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneColor);
  // The filter belongs to the texture and outlasts the frame, so it is set each time instead of
  // relying on the value from UseSceneBuffer.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // The target's depth buffer plays no part here: the triangle must cover every pixel whatever it
  // holds.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glUseProgram(stretchProgram);
  glUniform1i(stretchScene, 0);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Unbound because the next frame draws into this texture, and sampling a texture while it is the
  // render target is undefined.
  glBindTexture(GL_TEXTURE_2D, 0);
  ++drawCalls;
}

// Paints every pixel, which is why Render clears only depth when there is a camera. It leaves
// depth testing and writing off, and Render turns both on again before the meshes.
void Renderer::Gpu::DrawSky(const FrameView& view, const Camera& camera, const Camera::Lens& lens,
                            float aspect) {
  const Transform& t = camera.transform();
  // Half the height of the view at distance 1. A 60 degree field of view gives tan 30 = 0.577, and
  // at 16:9 the half width is 0.577 * 1.778 = 1.026.
  const float tanY = std::tan(lens.fieldOfView * kDegToRad / 2);
  const Vec3 right = t.right(), up = t.up(), forward = t.forward();
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glUseProgram(skyProgram);
  SetSceneUniforms(skyScene, view);
  glUniform3fv(skyRight, 1, &right.x);
  glUniform3fv(skyUp, 1, &up.x);
  glUniform3fv(skyForward, 1, &forward.x);
  glUniform2f(skyTanHalf, tanY * aspect, tanY);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls;
}

// Sorts the live meshes into buckets and uploads them all at once. It must run before any
// DrawMeshBucket of the frame, as it sets both the bucket starts and the buffer contents.
void Renderer::Gpu::GatherMeshes(const FrameView& view, const RenderWorld& world,
                                 RenderStats& stats) {
  for (auto& b : opaque) b.clear();
  for (auto& b : seeThrough) b.clear();
  const Frustum frustum(view.viewProjection);
  for (const MeshRenderer* r : world.meshes) {
    const int kind = static_cast<int>(r->mesh);
    // kind indexes the arrays below, so a value outside the known primitives is passed over.
    if (kind < 0 || kind >= kPrimitiveCount) continue;
    const Color c = r->baseColor;
    // Written as a negation so that a NaN alpha is skipped too.
    if (!(c.a > 0)) continue;  // fully transparent: nothing to draw
    const Mat4& model = r->transform().localToWorldMatrix();
    const Vec3 centre(model[3]);
    // The length of each of the first three columns is the scale along that axis. The largest is
    // used so the sphere still encloses a stretched object: scales 1, 3 and 2 give 3.
    const float scale = std::max(
        {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    // A broken or collapsed transform is skipped without being counted as culled.
    if (!IsFinite(centre) || !std::isfinite(scale) || scale <= 0) continue;
    if (frustum.Outside(centre, primitives[kind].radius * scale)) {
      ++stats.meshesCulled;
      continue;
    }
    MeshInstance instance{model, ToVec4(c), ToVec4(r->emission)};
    // Only full alpha counts as solid; anything between 0 and 1 goes to the blended pass and is
    // sorted.
    if (c.a >= 1) {
      opaque[kind].push_back(instance);
    } else {
      // Measured to the object's centre, so one distance stands for the whole mesh.
      seeThrough[kind].push_back({glm::distance(centre, view.cameraPosition), instance});
    }
    ++stats.meshesDrawn;
  }

  // One upload for every bucket; each bucket remembers where it starts.
  upload.clear();
  for (int k = 0; k < kPrimitiveCount; ++k) {
    // With 3, 0, 2, 0 and 0 solid instances the starts are 0, 3, 3, 5 and 5, and the see-through
    // buckets follow from 5.
    opaqueStart[k] = upload.size();
    upload.insert(upload.end(), opaque[k].begin(), opaque[k].end());
  }
  for (int k = 0; k < kPrimitiveCount; ++k) {
    // Larger distance first, within one primitive, since each primitive is a single draw and its
    // instances blend in buffer order.
    std::sort(seeThrough[k].begin(), seeThrough[k].end(),
              [](const SortedInstance& a, const SortedInstance& b) { return a.depth > b.depth; });
    seeThroughStart[k] = upload.size();
    for (const auto& s : seeThrough[k]) upload.push_back(s.instance);
  }
  // With nothing to upload the buffer keeps old data, which goes unread because all bucket counts
  // are 0.
  if (upload.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  // Handing over the whole store anew lets the driver use fresh memory instead of waiting for a
  // draw that still reads the old one.
  glBufferData(GL_ARRAY_BUFFER, upload.size() * sizeof(MeshInstance), upload.data(),
               GL_STREAM_DRAW);
}

// Leaves the mesh program in use with its uniforms set. The solid meshes, the ropes and the
// see-through meshes all rely on this one call.
void Renderer::Gpu::UseMeshProgram(const FrameView& view, const RenderWorld& world,
                                   const RenderSettings& settings) {
  // Lighting: the oldest live light, else ambient only.
  const DirectionalLight* light =
      RenderWorld::Oldest(world.lights, [](const DirectionalLight&) { return true; });
  // Without a light the colour stays black, so the direction has no effect but is still a valid
  // unit vector.
  Vec3 toLight(0, 1, 0), lightColor(0);
  if (light) {
    // A light shines along its forward axis; the uniform holds the opposite, the direction from a
    // surface to the light.
    toLight = -SafeNormalize(light->transform().forward());
    // A negative or non-finite intensity counts as 0, so a light cannot darken the scene.
    lightColor = ToVec3(light->color) * std::max(Finite(light->intensity, 0), 0.0f);
  }
  const Vec3 ambient = ToVec3(settings.ambientColor);
  glUseProgram(meshProgram);
  SetSceneUniforms(meshScene, view);
  glUniform3fv(meshLightDirection, 1, &toLight.x);
  glUniform3fv(meshLightColor, 1, &lightColor.x);
  glUniform3fv(meshAmbient, 1, &ambient.x);
}

// Draws count instances from instance start on. The mesh program must be in use and GatherMeshes
// must have filled the buffer.
void Renderer::Gpu::DrawMeshBucket(int kind, size_t start, size_t count) {
  if (count == 0) return;
  const Primitive& p = primitives[kind];
  glBindVertexArray(p.vao);
  // At 96 bytes per instance, a bucket starting at instance 3 begins at byte 288.
  PointMeshInstances(instanceBuffer, start * sizeof(MeshInstance));
  glDrawElementsInstanced(GL_TRIANGLES, p.indexCount, GL_UNSIGNED_SHORT, nullptr,
                          static_cast<GLsizei>(count));
  ++drawCalls;
}

// Draws each rope as a tube rebuilt from its current positions. It borrows the mesh program and
// its lighting, so UseMeshProgram must come first.
void Renderer::Gpu::DrawRopes(const RenderWorld& world, RenderStats& stats) {
  for (const RopeRenderer* r : world.ropes) {
    const Rope* rope = r->GetComponent<Rope>();
    // The Rope beside the renderer supplies the points; if it is missing or disabled there is
    // nothing to draw.
    if (!rope || !rope->isActiveAndEnabled()) continue;
    geometry::TubeSettings tube;
    // A positive, finite radius on the renderer overrides the rope's own; 0 or a bad value falls
    // back to it.
    tube.radius = r->radius > 0 && std::isfinite(r->radius) ? r->radius : rope->radius();
    tube.sides = kRopeSides;
    tube.subdivisions = kRopeSubdivisions;
    tubeVertices.clear();
    tubeIndexData.clear();
    // No tube could be made from these positions, so the rope is neither drawn nor counted.
    if (!geometry::AppendTube(rope->positions(), tube, tubeVertices, tubeIndexData)) continue;

    // Must come before the index upload below, because the index buffer is bound through this
    // vertex array.
    glBindVertexArray(tubeVao);
    glBindBuffer(GL_ARRAY_BUFFER, tubeBuffer);
    glBufferData(GL_ARRAY_BUFFER, tubeVertices.size() * sizeof(geometry::Vertex),
                 tubeVertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, tubeIndexData.size() * sizeof(uint32_t),
                 tubeIndexData.data(), GL_STREAM_DRAW);
    // The tube is in world space: identity model, the rope's colours.
    glVertexAttrib4f(2, 1, 0, 0, 0);
    glVertexAttrib4f(3, 0, 1, 0, 0);
    glVertexAttrib4f(4, 0, 0, 1, 0);
    glVertexAttrib4f(5, 0, 0, 0, 1);
    // Alpha is fixed at 1: ropes are drawn in the solid pass with blending off.
    glVertexAttrib4f(6, r->color.r, r->color.g, r->color.b, 1);
    glVertexAttrib4f(7, r->emission.r, r->emission.g, r->emission.b, 1);
    // Tube indices are 32-bit, unlike the 16-bit ones of the primitives.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(tubeIndexData.size()), GL_UNSIGNED_INT,
                   nullptr);
    ++drawCalls;
    ++stats.ropesDrawn;
  }
}

// Draws the blended buckets. It expects the mesh program in use and depth testing on, so that
// solid things still hide what is behind them.
void Renderer::Gpu::DrawSeeThrough() {
  bool any = false;
  for (const auto& b : seeThrough) any |= !b.empty();
  if (!any) return;
  // A see-through surface must not write depth, or it would hide whatever is drawn behind it
  // later.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so the target's coverage adds up properly: 0.5 drawn over 1 stays 1,
  // where the colour factors would give 0.5 * 0.5 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (int k = 0; k < kPrimitiveCount; ++k) {
    DrawMeshBucket(k, seeThroughStart[k], seeThrough[k].size());
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Casts a ray down from each shadow's object and lays a disc where it meets the ground, fainter
// and smaller with height. Without a physics module there are no rays, so no shadows.
void Renderer::Gpu::DrawShadows(const FrameView& view, Scene& scene, const RenderWorld& world,
                                RenderStats& stats) {
  discs.clear();
  const PhysicsWorld* physics = scene.FindModule<PhysicsWorld>();
  if (!physics || world.shadows.empty()) return;
  const Vec3 down(0, -1, 0);
  for (const ContactShadow* s : world.shadows) {
    const float reach = Finite(s->maxDistance, 0);
    // Finite turns NaN and infinity into 0, so this also skips those.
    if (!(reach > 0)) continue;
    const Transform& self = s->transform();
    const Vec3 feet = self.position();
    if (!IsFinite(feet)) continue;
    // The ray starts a little above the object so the ground it stands on
    // is found; its own colliders are stepped over.
    Vec3 origin = feet + Vec3(0, kShadowProbeStart, 0);
    // Adds the lift back so that maxDistance still counts from the object's position: a reach of 5
    // gives a ray of 5.5.
    float left = reach + kShadowProbeStart;
    RaycastHit hit;
    bool found = false;
    // The limit bounds the cost. If the first four hits all belong to the object itself, it gets
    // no shadow this frame.
    for (int tries = 0; tries < kShadowProbeTries && left > 0; ++tries) {
      if (!physics->Raycast(origin, down, left, hit,
                            {.layerMask = static_cast<uint32_t>(s->layerMask)})) {
        break;
      }
      if (hit.collider && hit.collider->transform().IsChildOf(self)) {
        // Moves just past the surface so the next ray does not hit it again. A hit at 0.5 on a 5.5
        // ray leaves 4.999.
        const float step = hit.distance + 1e-3f;
        origin += down * step;
        left -= step;
        continue;
      }
      found = true;
      break;
    }
    if (!found) continue;
    // Ground found above the object's position, within the lifted start, counts as height 0.
    const float height = std::max(feet.y - hit.point.y, 0.0f);
    const float t = std::clamp(height / reach, 0.0f, 1.0f);
    // Fades with the square of the remaining height: opacity 0.6 at half the reach gives 0.6 * 0.5
    // * 0.5 = 0.15.
    const float alpha = std::clamp(Finite(s->opacity, 0), 0.0f, 1.0f) * (1 - t) * (1 - t);
    // At half the reach a radius of 1 becomes 0.75, and at full reach 0.5.
    const float radius = Finite(s->radius, 0) * (1 - kShadowShrink * t);
    if (!(alpha > 0) || !(radius > 0)) continue;
    const Vec3 normal = SafeNormalize(hit.normal);
    // A normalised vector gives 1 here; a smaller result means the hit had no usable normal to lay
    // the disc on.
    if (glm::dot(normal, normal) < 0.5f) continue;
    // Any vector not parallel to the normal yields a tangent. Forward serves for level ground, and
    // right takes over when the normal is close to the z axis, where the cross product would
    // shrink towards zero.
    const Vec3 u = glm::normalize(
        glm::cross(normal, std::abs(normal.z) < 0.9f ? axis::kForward : axis::kRight));
    // Already of length 1, as normal and u are perpendicular unit vectors.
    const Vec3 v = glm::cross(normal, u);
    discs.push_back(
        {Vec4(hit.point + normal * kShadowLift, alpha), Vec4(u * radius, 0), Vec4(v * radius, 0)});
  }
  if (discs.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, discBuffer);
  glBufferData(GL_ARRAY_BUFFER, discs.size() * sizeof(DiscInstance), discs.data(), GL_STREAM_DRAW);
  glEnable(GL_DEPTH_TEST);
  // Tested against depth but not written, so overlapping discs blend instead of cutting each other
  // off.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pulls the discs slightly towards the viewer in depth, on top of kShadowLift, which alone
  // covers less at a distance or a flat angle.
  glPolygonOffset(-1, -1);
  glUseProgram(discProgram);
  SetSceneUniforms(discScene, view);
  glBindVertexArray(discVao);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(discs.size()));
  ++drawCalls;
  // Polygon offset would also shift the meshes drawn later, so it must not stay on.
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  stats.shadowsDrawn = static_cast<int>(discs.size());
}

// Collects all particles and trails into two vertex lists, see-through and glowing, and draws each
// list that is not empty. Quads are built here on the CPU, facing the camera.
void Renderer::Gpu::DrawEffects(const FrameView& view, Scene& scene, const Camera& camera,
                                RenderStats& stats) {
  const Particles* particles = scene.FindModule<Particles>();
  if (!particles) return;
  for (auto& v : softVertices) v.clear();
  const Vec3 right = camera.transform().right(), up = camera.transform().up();
  // Returns the list to use, 1 for glowing and 0 otherwise, and writes the tint. Without a
  // ParticleMaterial the result is see-through with a white tint, which leaves the colours
  // unchanged.
  const auto materialOf = [](const Component& c, Vec4& tint) {
    const ParticleMaterial* m = c.GetComponent<ParticleMaterial>();
    tint = m ? ToVec4(m->tint) : Vec4(1);
    return m && m->glow ? 1 : 0;
  };
  // Takes the corners in order around the quad and splits it along the line from a to c.
  const auto quad = [](std::vector<SoftVertex>& out, const SoftVertex& a, const SoftVertex& b,
                       const SoftVertex& c, const SoftVertex& d) {
    out.insert(out.end(), {a, b, c, a, c, d});
  };

  for (const ParticleSystem* system : particles->systems()) {
    billboards.clear();
    system->GetBillboards(billboards);
    if (billboards.empty()) continue;
    Vec4 tint;
    std::vector<SoftVertex>& out = softVertices[materialOf(*system, tint)];
    for (const ParticleBillboard& b : billboards) {
      // Skips empty, NaN and infinite particles, which would otherwise put bad vertices into the
      // shared list.
      if (!IsFinite(b.position) || !(b.size > 0) || !std::isfinite(b.size)) continue;
      const float turn = Finite(b.rotation, 0) * kDegToRad, half = b.size / 2;
      // The camera's axes turned by the particle's rotation and scaled to half its size. At 90
      // degrees r points along up and u along minus right, so the quad stays square and facing the
      // camera.
      const Vec3 r = (right * std::cos(turn) + up * std::sin(turn)) * half;
      const Vec3 u = (up * std::cos(turn) - right * std::sin(turn)) * half;
      const Vec4 c = ToVec4(b.color) * tint;
      quad(out, {b.position - r - u, {-1, -1}, c}, {b.position + r - u, {1, -1}, c},
           {b.position + r + u, {1, 1}, c}, {b.position - r + u, {-1, 1}, c});
      ++stats.particlesDrawn;
    }
  }

  for (const TrailRenderer* trail : particles->trails()) {
    trailPoints.clear();
    trail->GetPoints(trailPoints);
    // A point where the trail's object is now closes the ribbon to it.
    if (!trailPoints.empty() && trail->emitting()) {
      // Copies width and colour from the newest point and replaces only the position.
      TrailPoint head = trailPoints.back();
      head.position = trail->transform().position();
      // A head on top of the last point would add a segment without length, and so without a
      // direction to widen it across.
      if (glm::distance(head.position, trailPoints.back().position) > 1e-4f) {
        trailPoints.push_back(head);
      }
    }
    if (trailPoints.size() < 2) continue;
    Vec4 tint;
    std::vector<SoftVertex>& out = softVertices[materialOf(*trail, tint)];
    // Remembers the length so that a trail whose segments were all skipped is not counted.
    const size_t before = out.size();
    // Half the ribbon's width at point i, at right angles to both the trail and the line to the
    // eye. The direction runs from the previous to the next point, so point 1 of 3 uses point 2
    // minus point 0, and the ends use their single neighbour.
    const auto side = [&](size_t i) {
      const Vec3 along = trailPoints[std::min(i + 1, trailPoints.size() - 1)].position -
                         trailPoints[i > 0 ? i - 1 : 0].position;
      const Vec3 toEye = view.cameraPosition - trailPoints[i].position;
      return SafeNormalize(glm::cross(along, toEye)) * (Finite(trailPoints[i].width, 0) / 2);
    };
    for (size_t i = 0; i + 1 < trailPoints.size(); ++i) {
      const TrailPoint &a = trailPoints[i], &b = trailPoints[i + 1];
      if (!IsFinite(a.position) || !IsFinite(b.position)) continue;
      // Neighbouring segments compute the same side vector at the point they share, so the ribbon
      // has no gap at a bend.
      const Vec3 sa = side(i), sb = side(i + 1);
      const Vec4 ca = ToVec4(a.color) * tint, cb = ToVec4(b.color) * tint;
      quad(out, {a.position - sa, {-1, 0}, ca}, {a.position + sa, {1, 0}, ca},
           {b.position + sb, {1, 0}, cb}, {b.position - sb, {-1, 0}, cb});
    }
    if (out.size() > before) ++stats.trailsDrawn;
  }

  if (softVertices[0].empty() && softVertices[1].empty()) return;
  // Solid things hide effects, while effects do not hide each other.
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glUseProgram(softProgram);
  SetSceneUniforms(softScene, view);
  glBindVertexArray(softVao);
  glBindBuffer(GL_ARRAY_BUFFER, softBuffer);
  for (int glow = 0; glow < 2; ++glow) {
    const std::vector<SoftVertex>& v = softVertices[glow];
    if (v.empty()) continue;
    if (glow) {
      // Adds light to what is there, and leaves the target's alpha as it was.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    } else {
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glUniform1f(softGlow, float(glow));
    // Both lists go through the same buffer; the second upload replaces the first after its draw
    // has been issued.
    glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(SoftVertex), v.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    ++drawCalls;
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// Turns the shapes into one list of triangles in the order they were added, so later shapes cover
// earlier ones. Sizes and positions are in pixels of the full viewport, whatever the scene scale.
void Renderer::Gpu::DrawOverlay(const Overlay& overlay, const Font& font, int width, int height,
                                RenderStats& stats) {
  overlayVertices.clear();
  const auto quad = [&](Rect r, Vec2 uvMin, Vec2 uvMax, Vec4 color, Vec4 shape) {
    const OverlayVertex a{{r.x, r.y}, uvMin, color, shape};
    const OverlayVertex b{{r.x + r.width, r.y}, {uvMax.x, uvMin.y}, color, shape};
    const OverlayVertex c{{r.x + r.width, r.y + r.height}, uvMax, color, shape};
    const OverlayVertex d{{r.x, r.y + r.height}, {uvMin.x, uvMax.y}, color, shape};
    overlayVertices.insert(overlayVertices.end(), {a, b, c, a, c, d});
  };
  for (const Overlay::Shape& s : overlay.shapes()) {
    const Vec4 color = ToVec4(s.color);
    // Fully transparent and NaN alphas are left out and not counted.
    if (!(color.a > 0)) continue;
    if (s.kind == Overlay::Shape::Kind::Rect) {
      // One pixel of margin so the smoothed edge is not cut off.
      const Vec2 half(s.rect.width / 2, s.rect.height / 2);
      const Rect grown{s.rect.x - 1, s.rect.y - 1, s.rect.width + 2, s.rect.height + 2};
      // Here uv is the pixel offset from the centre instead of an atlas position. A 100 x 40
      // rectangle gives half 50 x 20, a 102 x 42 quad, and uv from -51 to 51 and -21 to 21.
      quad(grown, -half - 1.0f, half + 1.0f, color, Vec4(half, s.cornerRadius, 0));
    } else if (s.kind == Overlay::Shape::Kind::Triangle) {
      const Vec2 half(s.rect.width / 2, s.rect.height / 2);
      const Rect grown{s.rect.x - 1, s.rect.y - 1, s.rect.width + 2, s.rect.height + 2};
      // Laid out like a rectangle, but the third value carries the direction instead of a corner
      // radius.
      quad(grown, -half - 1.0f, half + 1.0f, color, Vec4(half, float(s.direction), 2));
    } else {
      glyphs.clear();
      // The glyph list is cleared for each text, as its quads are copied out straight away.
      font.Layout(overlay.TextOf(s), s.position, s.sizePixels, s.align, glyphs);
      for (const Font::Quad& g : glyphs) quad(g.screen, g.uvMin, g.uvMax, color, Vec4(0, 0, 0, 1));
    }
    ++stats.overlayShapes;
  }
  if (overlayVertices.empty()) return;
  // The interface ignores depth, so nothing in the scene can cover it.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(overlayProgram);
  glUniform2f(overlayViewport, float(width), float(height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas);
  glUniform1i(overlayAtlas, 0);
  glBindVertexArray(overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, overlayBuffer);
  glBufferData(GL_ARRAY_BUFFER, overlayVertices.size() * sizeof(OverlayVertex),
               overlayVertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlayVertices.size()));
  ++drawCalls;
  // glClear obeys the depth mask, so leaving it off would stop a later depth clear from working.
  glDepthMask(GL_TRUE);
}

// ------------------------------------------------------------ Renderer

Renderer::Renderer() = default;

// The installed hook holds a pointer to this renderer, so it has to go before the renderer does.
Renderer::~Renderer() {
  Uninstall();
}

Result<std::unique_ptr<Renderer>> Renderer::Create(const RendererSettings& settings) {
  // GL returns null here when no context is current, which catches the mistake before the first
  // real call.
  if (!glGetString(GL_VERSION)) return Fail("renderer: no current GL context");
  // An absolute fontPath replaces assetsRoot, as the path operator discards the left side in that
  // case.
  const std::filesystem::path fontFile =
      settings.assetsRoot.empty() ? std::filesystem::path(settings.fontPath)
                                  : std::filesystem::path(settings.assetsRoot) / settings.fontPath;
  std::string fontProblem;
  std::shared_ptr<const Font> font;
  if (auto loaded = Font::Load(fontFile.string(), settings.font)) {
    font = std::move(loaded).value();
  } else {
    // A missing font is not fatal. No scene log is at hand yet, so the message waits for the first
    // Render.
    fontProblem = loaded.error();
    font = Font::Blank();
  }
  // Clears errors left by earlier GL code, which Build would otherwise report as its own.
  while (glGetError() != GL_NO_ERROR) {
  }
  std::unique_ptr<Renderer> renderer(new Renderer());
  renderer->fontProblem_ = std::move(fontProblem);
  renderer->font_ = std::move(font);
  renderer->gpu_ = std::make_unique<Gpu>();
  // On failure the unique_ptr destroys the renderer, and with it the GL objects made so far.
  if (std::string error; !renderer->gpu_->Build(*renderer->font_, error)) {
    return Fail(std::move(error));
  }
  return renderer;
}

// Draws one frame into the framebuffer bound on entry. The passes depend on each other's GL state
// and buffers, so their order below is more than a matter of looks.
void Renderer::Render(Scene& scene, int viewportWidth, int viewportHeight) {
  stats_ = {};
  if (!fontProblem_.empty()) {
    // Logged once: the text is cleared right after.
    scene.log().Error(fontProblem_ + "; drawing without text");
    fontProblem_.clear();
  }
  if (!fontNoteLogged_) {
    fontNoteLogged_ = true;
    if (!font_->bakeNote().empty()) scene.log().Info(font_->bakeNote());
  }
  // Comes after the messages, so they appear even while the window has no size. The stats then
  // stay at zero.
  if (viewportWidth <= 0 || viewportHeight <= 0) return;
  Gpu& gpu = *gpu_;
  gpu.drawCalls = 0;
  RenderWorld& world = scene.Module<RenderWorld>();
  const RenderSettings& settings = scene.Module<RenderSettings>();
  Overlay& overlay = scene.Module<Overlay>();
  // A font already set on the overlay is kept.
  if (!overlay.font()) overlay.SetFont(font_);

  // The scissor test and the write masks limit glClear as well, so settings left by other code
  // would spoil the clears below.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Taken from the full viewport, so rounding the scaled size does not change the proportions of
  // the picture.
  const float aspect = float(viewportWidth) / float(viewportHeight);

  Camera* camera = Camera::main(scene);
  // The framebuffer the frame goes to (the window's, or a HeadlessContext's).
  GLint target = 0;
  bool scaled = false;
  stats_.sceneWidth = viewportWidth;
  stats_.sceneHeight = viewportHeight;
  // Without a camera there is only a clear and the overlay, so a scaled buffer would gain nothing.
  if (camera && sceneScale_ < 1) {
    // A 1280 x 720 viewport at 0.75 gives 960 x 540. The lower bound matters for tiny viewports: 5
    // pixels at 1/16 would round to 0.
    const int w = std::max(1, static_cast<int>(std::lround(viewportWidth * sceneScale_)));
    const int h = std::max(1, static_cast<int>(std::lround(viewportHeight * sceneScale_)));
    // Must be read before UseSceneBuffer changes the binding; it is bound again for the stretch.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    scaled = gpu.UseSceneBuffer(w, h);
    if (scaled) {
      stats_.sceneWidth = w;
      stats_.sceneHeight = h;
    }
  }
  glViewport(0, 0, stats_.sceneWidth, stats_.sceneHeight);

  if (camera) {
    const Camera::Lens lens = camera->lens();
    // Reported once per camera, not every frame.
    if (lens.adjusted && !camera->lensReported_) {
      camera->lensReported_ = true;
      scene.log().Error(
          "Camera on '" + camera->gameObject().name() +
          "': fieldOfView, nearClipPlane or farClipPlane out of range; drawing with " +
          std::to_string(lens.fieldOfView) + ", " + std::to_string(lens.nearClipPlane) + ", " +
          std::to_string(lens.farClipPlane));
    }
    FrameView view;
    // Applied right to left: world to camera space, then to clip space.
    view.viewProjection = camera->ProjectionMatrix(aspect) * camera->ViewMatrix();
    view.cameraPosition = camera->transform().position();
    view.skyTop = ToVec3(settings.skyTopColor);
    view.skyHorizon = ToVec3(settings.skyHorizonColor);
    view.fogColor = ToVec4(settings.fogColor);
    view.fogColor.a = std::clamp(Finite(view.fogColor.a, 0), 0.0f, 1.0f);
    // With fog off the range stays 0, 0.
    if (settings.fog) {
      view.fogRange =
          Vec2(Finite(settings.fogStartDistance, 0), Finite(settings.fogEndDistance, 0));
    }
    glClearDepthf(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    gpu.DrawSky(view, *camera, lens, aspect);
    // Solid things first, then what lies on them or shows them through.
    gpu.GatherMeshes(view, world, stats_);
    // The sky left depth testing and writing off, so the state for solid things is set in full.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // Both sides of a triangle are drawn, so nothing here depends on the winding of meshes or
    // tubes.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    gpu.UseMeshProgram(view, world, settings);
    for (int k = 0; k < kPrimitiveCount; ++k) {
      gpu.DrawMeshBucket(k, gpu.opaqueStart[k], gpu.opaque[k].size());
    }
    gpu.DrawRopes(world, stats_);
    gpu.DrawShadows(view, scene, world, stats_);
    // The shadows bound their own program; the mesh program kept its uniforms.
    glUseProgram(gpu.meshProgram);
    gpu.DrawSeeThrough();
    gpu.DrawEffects(view, scene, *camera, stats_);
    if (scaled) {
      // From here on everything goes to the real target at full size, including the overlay.
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
      glViewport(0, 0, viewportWidth, viewportHeight);
      gpu.StretchScene(viewportWidth, viewportHeight);
    }
  } else {
    // No camera: a plain background in the horizon colour, with the overlay still drawn on top.
    const Color sky = settings.skyHorizonColor;
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  gpu.DrawOverlay(overlay, *font_, viewportWidth, viewportHeight, stats_);
  // Unbound so that GL code running after the frame cannot alter the overlay's vertex array by
  // accident.
  glBindVertexArray(0);
  glUseProgram(0);
  stats_.drawCalls = gpu.drawCalls;
}

// Keeps the scale between 1/16 and 1: 0 becomes 1/16, 2 becomes 1, and NaN or infinity means full
// size. The next Render picks it up.
void Renderer::SetSceneScale(float scale) {
  sceneScale_ = std::isfinite(scale) ? std::clamp(scale, 1.0f / 16, 1.0f) : 1.0f;
}

// Hooks this renderer into the scene's Render phase. One scene at a time: an earlier installation
// is removed first.
void Renderer::Install(Scene& scene, std::function<Viewport()> viewport) {
  Uninstall();
  installedScene_ = &scene;
  // Expires along with the scene's RenderWorld, which is how Uninstall learns that the scene
  // pointer no longer holds.
  installedSceneLife_ = scene.Module<RenderWorld>().lifeToken();
  Overlay& overlay = scene.Module<Overlay>();
  // Done here as well as in Render, so the overlay has a font before the first frame.
  if (!overlay.font()) overlay.SetFont(font_);
  hookId_ = scene.AddFrameHook(
      FramePhase::Render,
      [this, &scene, viewport = std::move(viewport)] {
        // Asked every frame, so a resized window takes effect at once. An empty function falls
        // back to a default Viewport.
        const Viewport v = viewport ? viewport() : Viewport{};
        Render(scene, v.width, v.height);
      },
      kHookOrder);
}

// Can be called at any time, also twice or without an Install, since it resets everything it
// checks.
void Renderer::Uninstall() {
  // If the token has expired the scene is gone and its hooks with it, and the pointer must not be
  // followed.
  if (installedScene_ && !installedSceneLife_.expired()) installedScene_->RemoveFrameHook(hookId_);
  installedScene_ = nullptr;
  installedSceneLife_.reset();
  hookId_ = 0;
}

}  // namespace engine
