// render: draws a scene with OpenGL ES 3.0 (WebGL 2 in the browser) and makes
// pictures without a display.
//
// The scene side is plain components and one settings module; none of it
// touches GL, so a game without pictures runs without a GL context:
//   MeshRenderer      a primitive mesh (box, sphere, capsule, cylinder, plane)
//                     in a colour material; its enabled switch is its
//                     visibility.
//   Camera            perspective camera looking along its object's forward;
//                     Camera::main(scene) is the one pictures are taken with.
//   DirectionalLight  sunlight along its object's forward.
//   ContactShadow     a soft dark disc on the ground under its object
//                     (found with a ray against the physics colliders).
//   RopeRenderer      draws the Rope on its object as a smooth tube.
//   ParticleMaterial  how the particle system or trail on its object is
//                     drawn (particles: soft billboards, trails: ribbons).
//   RenderSettings    scene.Module<RenderSettings>(): ambient light, the sky
//                     gradient and distance fog (which fades into the sky).
//   Overlay           scene.Module<Overlay>(): the 2D layer for the user
//                     interface, filled each frame (rounded rectangles, text).
//   Font              DejaVu Sans Bold metrics and atlas; measuring text
//                     needs no GL either.
//
// The GL side is Renderer (one per GL context) and HeadlessContext (an
// offscreen EGL context for tests, screenshots and benchmarks). A host makes
// a context current, creates a Renderer, and either calls Render(scene, w, h)
// itself or Install()s it so the scene's Render phase draws every frame.
//
// Conventions: world units, x right, y up, z forward (left-handed). Screen
// and overlay positions are pixels, x right, y up, origin bottom-left.
// Colours are given as they should appear on screen: a surface facing the
// light at full strength shows its base colour; there is no sRGB conversion.
//
// Primitive meshes, in the object's local space, centred on its origin:
//   Box       1 x 1 x 1
//   Sphere    diameter 1
//   Capsule   height 2 along y (caps included), radius 0.5
//   Cylinder  height 2 along y, radius 0.5, closed
//   Plane     1 x 1 in x and z, normal +y
// The transform's scale stretches them (a negative scale mirrors them).
// Every surface is drawn from both sides, lit as its front.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/result.h"
#include "platform/math/math.h"
#include "platform/scene/scene.h"

namespace engine {

class TypeRegistry;
class RenderWorld;  // internal: the live components of one scene

// ------------------------------------------------------------ components

enum class PrimitiveMesh : int32_t { Box, Sphere, Capsule, Cylinder, Plane };

/// Draws one primitive mesh with a colour material. Data name "MeshRenderer",
/// fields "mesh", "baseColor", "emission".
class MeshRenderer : public Component {
 public:
  PrimitiveMesh mesh = PrimitiveMesh::Box;
  /// Lit colour. Alpha below 1 makes it see-through (drawn after the solid
  /// meshes, farthest first within each primitive).
  Color baseColor{1, 1, 1, 1};
  /// Added to the lit colour (and fading into the fog with it): a little
  /// glow for things that must catch the eye, like anchors. Alpha is unused.
  Color emission{0, 0, 0, 1};

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderWorld;
  int slot_ = -1;
};

/// A perspective camera filming along its object's forward. Data name
/// "Camera", fields "fieldOfView", "nearClipPlane", "farClipPlane".
/// Values outside their range are clamped when drawing (and reported once).
class Camera : public Component {
 public:
  /// The tag that marks the main camera's object.
  static constexpr std::string_view kMainCameraTag = "MainCamera";

  float fieldOfView = 60;      // vertical, degrees, (0, 180)
  float nearClipPlane = 0.3f;  // units, > 0
  float farClipPlane = 1000;   // units, > nearClipPlane

  /// The enabled camera of the oldest active object tagged "MainCamera";
  /// nullptr if there is none. Valid until that camera is disabled.
  static Camera* main(Scene& scene);

  /// World to view space (x right, y up, z along the camera's forward).
  Mat4 ViewMatrix() const;
  /// View to clip space for a viewport of `aspect` = width / height.
  Mat4 ProjectionMatrix(float aspect) const;
  /// A world point in pixels of a `width` x `height` viewport (origin
  /// bottom-left); z is its distance in front of the camera (negative
  /// behind it).
  Vec3 WorldToScreenPoint(Vec3 world, float width, float height) const;

  /// The lens as drawn: the fields clamped to their ranges (a non-finite
  /// value takes its default); `adjusted` tells whether anything changed.
  struct Lens {
    float fieldOfView, nearClipPlane, farClipPlane;
    bool adjusted;
  };
  Lens lens() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderWorld;
  friend class Renderer;
  int slot_ = -1;
  bool lensReported_ = false;
};

/// Sunlight shining along its object's forward. The oldest enabled one
/// lights the scene; with none, only ambient light and emission show. Data
/// name "DirectionalLight", fields "color", "intensity".
class DirectionalLight : public Component {
 public:
  Color color{1.0f, 0.97f, 0.92f, 1};
  float intensity = 0.6f;  // multiplies color; 0 switches the light off

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderWorld;
  int slot_ = -1;
};

/// A soft dark disc on the first solid collider straight below the object,
/// found by a ray against the scene's PhysicsWorld (none without one). The
/// object's own colliders, and those of its children, are not ground. The
/// disc shrinks and fades as the object rises and is gone at maxDistance.
/// Data name "ContactShadow", fields "radius", "opacity", "maxDistance",
/// "layerMask".
class ContactShadow : public Component {
 public:
  float radius = 0.6f;     // units, disc radius at contact
  float opacity = 0.45f;   // 0..1, darkness at contact
  float maxDistance = 8;   // units from the object down to the ground
  int32_t layerMask = -1;  // bit n: the ray may hit layer n (-1: all)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderWorld;
  int slot_ = -1;
};

/// Draws the Rope (rope/rope.h) on its object as a smooth lit tube through
/// its particles, in a colour of its own so the rope stands out against the
/// course. Nothing shows while the rope is disabled or not laid out. Data
/// name "RopeRenderer", fields "color", "emission", "radius".
class RopeRenderer : public Component {
 public:
  Color color{1.0f, 0.18f, 0.45f, 1};  // hot pink: far from every platform colour
  Color emission{0.12f, 0.02f, 0.05f, 1};
  float radius = 0;  // units; 0 or less draws at the rope's own radius

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderWorld;
  int slot_ = -1;
};

/// How the particles of the ParticleSystem and the ribbon of the
/// TrailRenderer on its object (particles/particles.h) are drawn. Without
/// one they are drawn see-through in their own colours. Particles are soft
/// round camera-facing squares; trails are soft-edged ribbons facing the
/// camera. Data name "ParticleMaterial", fields "tint", "glow".
class ParticleMaterial : public Component {
 public:
  Color tint{1, 1, 1, 1};  // multiplies the particles' own colours
  bool glow = false;       // adds light instead of covering (sparks, shine)
};

/// The look of a scene: scene.Module<RenderSettings>(). Registered as the
/// plain data type "RenderSettings" so a configuration asset may hold one.
class RenderSettings {
 public:
  RenderSettings() = default;
  explicit RenderSettings(Scene&) {}

  /// Light that reaches every surface (a little more from above).
  Color ambientColor{0.52f, 0.55f, 0.62f, 1};
  /// Sky straight up and at the horizon; below the horizon it stays at the
  /// horizon colour.
  Color skyTopColor{0.33f, 0.60f, 0.96f, 1};
  Color skyHorizonColor{0.80f, 0.91f, 1.0f, 1};
  /// Distance fog: between fogStartDistance and fogEndDistance (units from
  /// the camera) surfaces fade into the sky colour behind them. fogColor's
  /// alpha blends a flat fog colour into that sky colour (0: pure sky).
  bool fog = true;
  Color fogColor{0.80f, 0.91f, 1.0f, 0};
  float fogStartDistance = 40;
  float fogEndDistance = 160;
};

// ------------------------------------------------------------ text and overlay

enum class TextAlign : int32_t { Left, Center, Right };

struct FontSettings {
  float bakePixels = 48;  // glyph size in the atlas; any size draws from it
  int spreadPixels = 6;   // distance field reach around each glyph, atlas pixels
};

/// A TrueType font baked once into a signed-distance atlas (Latin-1).
/// Immutable after Load; share it freely. Text is UTF-8; "\n" starts a new
/// line; characters outside the atlas draw as '?'; other control
/// characters are skipped.
class Font {
 public:
  /// Reads the font file at `path` and takes the atlas the build baked for
  /// it, or bakes one (see bakeNote). A missing, oversized or malformed file
  /// fails with a text naming the file and the fault.
  static Result<std::unique_ptr<Font>> Load(const std::string& path,
                                            const FontSettings& settings = {});
  /// A font without glyphs: text takes no room and draws nothing.
  static std::unique_ptr<Font> Blank();
  ~Font();

  /// Width of the widest line and height of all lines at `sizePixels`.
  Vec2 MeasureText(std::string_view text, float sizePixels) const;
  /// Baseline-to-baseline distance at `sizePixels`.
  float LineHeight(float sizePixels) const;

  struct Quad {
    Rect screen;  // pixels, y up
    Vec2 uvMin;   // atlas coordinates of the screen rect's bottom-left
    Vec2 uvMax;   // ... and top-right
  };
  /// One quad per visible glyph. `position` is the top of the first line;
  /// its x is the left edge, centre or right edge of each line by `align`.
  void Layout(std::string_view text, Vec2 position, float sizePixels, TextAlign align,
              std::vector<Quad>& out) const;

  /// The atlas: one byte per pixel, top row first; 128 is the glyph edge.
  int atlasWidth() const;
  int atlasHeight() const;
  const std::vector<uint8_t>& atlasPixels() const;
  /// Why the atlas the build baked was not taken for this file and the
  /// atlas was baked at load instead (the file is not the one it was baked
  /// from, or the baked one is damaged); empty when it was taken or there
  /// is none. Worth a log line, not an error: the font works either way.
  const std::string& bakeNote() const;

 private:
  struct Data;
  explicit Font(std::unique_ptr<Data> data);
  std::unique_ptr<Data> data_;
};

/// The 2D layer over the 3D picture: scene.Module<Overlay>(). Whoever draws
/// the interface calls DrawRect / DrawText every frame before the Render
/// phase (LateUpdate, or a Render hook ordered before Renderer::kHookOrder);
/// the first call in a new frame drops the previous frame's shapes. Shapes
/// are painted in call order.
class Overlay {
 public:
  explicit Overlay(Scene& scene);

  /// Starts the scene's current frame: if it is a new frame, drops the
  /// previous frame's shapes; within the same frame it does nothing. Every
  /// Draw call does this first; call it directly to empty the layer for a
  /// frame that draws nothing.
  void BeginFrame();

  /// A filled rectangle; cornerRadius in pixels (clamped to half the
  /// shorter side). Colour alpha is its opacity.
  void DrawRect(const Rect& rect, Color color, float cornerRadius = 0);
  /// A filled triangle inside `rect`: its base along one side, its tip at the
  /// middle of the opposite side, pointing `direction` (0 up, 1 right, 2
  /// down, 3 left), with a smoothed edge.
  void DrawTriangle(const Rect& rect, Color color, int direction = 0);
  /// Text at `sizePixels` (see Font::Layout for `position` and `align`).
  void DrawText(std::string_view text, Vec2 position, float sizePixels, Color color,
                TextAlign align = TextAlign::Left);
  /// Size of `text` as DrawText would draw it; zero without a font.
  Vec2 MeasureText(std::string_view text, float sizePixels) const;

  /// The font text is measured with. A Renderer sets its own font here when
  /// none is set, and always draws with its own font (set the same file).
  void SetFont(std::shared_ptr<const Font> font) { font_ = std::move(font); }
  const std::shared_ptr<const Font>& font() const { return font_; }

  struct Shape {
    enum class Kind { Rect, Text, Triangle } kind = Kind::Rect;
    Rect rect;         // Rect, Triangle: the rectangle
    Vec2 position{0};  // Text: see Font::Layout
    Color color;
    float cornerRadius = 0;
    int direction = 0;  // Triangle: 0 up, 1 right, 2 down, 3 left
    float sizePixels = 0;
    TextAlign align = TextAlign::Left;
    uint32_t textBegin = 0, textLength = 0;  // Text: see TextOf
  };
  /// This frame's shapes, valid until the next Draw call of a later frame.
  const std::vector<Shape>& shapes() const { return shapes_; }
  std::string_view TextOf(const Shape& shape) const {
    return std::string_view(text_).substr(shape.textBegin, shape.textLength);
  }
  void Clear();

 private:
  Scene& scene_;
  std::shared_ptr<const Font> font_;
  std::vector<Shape> shapes_;
  std::string text_;
  int64_t frame_ = -1;
};

// ------------------------------------------------------------ pictures

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba8&) const = default;
};

/// Pixels in memory, 8-bit RGBA, rows stored top row first (as in PNG).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  /// Pixel at screen position (x, y): origin bottom-left, like the screen.
  /// Out of range gives a transparent black pixel.
  Rgba8 At(int x, int y) const;
};

/// Writes `image` as a PNG at `path` (through a temporary file next to it,
/// renamed into place; a device or FIFO there is written in place, a link
/// through to its ordinary file, and a folder or a link to nothing is
/// refused). False, with `error` naming the path, on failure.
bool WritePng(const Image& image, const std::string& path, std::string& error);

// ------------------------------------------------------------ renderer

struct RenderStats {
  int drawCalls = 0;     // GL draw calls of the last frame
  int meshesDrawn = 0;   // mesh instances after culling
  int meshesCulled = 0;  // mesh instances outside the view
  int shadowsDrawn = 0;
  int ropesDrawn = 0;
  int particlesDrawn = 0;  // billboards
  int trailsDrawn = 0;     // ribbons
  int overlayShapes = 0;
  int sceneWidth = 0, sceneHeight = 0;  // pixels the 3D scene was drawn at
};

struct RendererSettings {
  /// Folder holding the game's assets; the font is read from there (empty:
  /// the current directory).
  std::string assetsRoot;
  /// The interface font, relative to assetsRoot.
  std::string fontPath = "Fonts/DejaVuSans-Bold.ttf";
  FontSettings font;
};

/// How much of the screen's resolution the 3D scene can afford: the
/// share of the canvas's width and height its buffer gets (the interface is
/// always drawn at the full resolution, so text stays sharp). A host feeds
/// it the time of every frame and gives the renderer scale().
///
/// What decides the scale:
/// - Measured: the wall-clock time between the starts of two frames, as the
///   player sees it (in the browser, between animation frames; a slow GPU
///   shows there, since the browser holds the next frame until the last one
///   is drawn). Frames longer than kHitchSeconds (a tab switch, a pause)
///   are not counted.
/// - Over: windows of at least kWindowFrames frames and kWindowSeconds;
///   each window's median frame time is compared with the budget (one
///   refresh interval of the display), so a single slow frame (a garbage
///   collection) moves nothing.
/// - Shrink: a window whose median is over kSlowShare of the budget shrinks
///   the scale at once, in proportion (pixels cost time: the scale's square
///   follows budget / median), by at least one step of kStep, never below
///   the floor (the host sets it: one buffer pixel per CSS pixel).
/// - Grow: after kGrowSeconds of windows within kRoomShare of the budget,
///   one step up. A step up that was too much (slow within kProbeSeconds)
///   goes back one step and is remembered: trying that scale again waits
///   twice as long each time (up to kLongestGrowSeconds), so the scale
///   settles instead of flickering between two steps. When that scale
///   holds for kSettledSeconds it is forgotten.
/// - After each change the next kSettleFrames frames are not counted (the
///   first frames at a new size pay for the new buffer).
/// At scale 1 the renderer draws as it always did; a host that never feeds
/// frames (the headless one) never changes the scale.
class SceneScale {
 public:
  static constexpr float kStep = 0.9f;  // linear: 0.81 of the pixels per step
  static constexpr int kWindowFrames = 8;
  static constexpr double kWindowSeconds = 0.5;
  static constexpr double kHitchSeconds = 0.5;
  static constexpr double kSlowShare = 1.25;
  static constexpr double kRoomShare = 1.1;
  static constexpr double kGrowSeconds = 3;
  static constexpr double kLongestGrowSeconds = 48;
  static constexpr double kProbeSeconds = 1.5;
  static constexpr double kSettledSeconds = 10;
  static constexpr int kSettleFrames = 3;

  /// The budget is one frame of `refreshRate` Hz; the floor is clamped to
  /// (0, 1] (a non-finite one is 1).
  SceneScale(int refreshRate = 60, float floor = 1);

  /// Counts one frame of `seconds`; true when the scale changed.
  bool AddFrame(double seconds);
  /// The display's rate changed: a new budget, the measuring starts again.
  void SetRefreshRate(int refreshRate);
  /// A new floor (the pixel ratio changed); the scale is kept above it.
  void SetFloor(float floor);
  /// Forgets the frames of the current window (after a pause).
  void Restart();

  float scale() const { return scale_; }
  float floor() const { return floor_; }
  double budgetSeconds() const { return budget_; }
  /// The median of the last window that was judged, seconds (0 before one).
  double lastMedianSeconds() const { return lastMedian_; }

 private:
  void Change(float to);

  double budget_;
  float floor_;
  float scale_ = 1;
  std::vector<double> window_;
  double windowSeconds_ = 0;
  double roomSeconds_ = 0;  // windows in a row with room to grow
  double sinceChange_ = 0;  // seconds since the last change
  bool lastWasGrow_ = false;
  double growWait_ = kGrowSeconds;  // before trying tooMuch_ again
  static constexpr float kNothingTooMuch = 2;
  float tooMuch_ = kNothingTooMuch;  // the last step up that was too slow
  int settleFrames_ = 0;
  double lastMedian_ = 0;
};

/// Draws scenes into the framebuffer bound when Render is called. Belongs
/// to the GL context that was current at Create: use it, and destroy it,
/// only while that context is current.
class Renderer {
 public:
  /// Order of the frame hook Install adds in FramePhase::Render.
  static constexpr int kHookOrder = 1000;

  /// Needs a current OpenGL ES 3.0 (or WebGL 2) context. Fails without one
  /// or when a shader does not build. A font that
  /// cannot be used is no failure: the renderer draws without text, and its
  /// first Render logs one error line naming the font and the fault.
  static Result<std::unique_ptr<Renderer>> Create(const RendererSettings& settings);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Draws one frame of `scene` through Camera::main(scene): sky, solid
  /// meshes, ropes, contact shadows, see-through meshes, particles and
  /// trails, then the scene's Overlay. Without a main camera only the sky's
  /// horizon colour and the overlay are drawn. Below scale 1 (SetSceneScale)
  /// the 3D part is drawn into a buffer of its own at that share of the
  /// viewport's width and height and stretched over the viewport (as whole
  /// blocks when the ratio is a whole number, smoothly otherwise) before
  /// the overlay is drawn at the full size.
  void Render(Scene& scene, int viewportWidth, int viewportHeight);

  /// The share of the viewport's width and height the 3D scene is drawn at,
  /// clamped to [1/16, 1] (not finite: 1). See SceneScale.
  void SetSceneScale(float scale);
  float sceneScale() const { return sceneScale_; }

  struct Viewport {
    int width = 0, height = 0;
  };
  /// Draws `scene` in its Render phase each frame at the size `viewport`
  /// reports. One scene at a time; installing again moves the hook. The
  /// hook goes with the renderer or the scene, whichever ends first.
  void Install(Scene& scene, std::function<Viewport()> viewport);
  void Uninstall();

  /// Figures of the last Render.
  const RenderStats& stats() const { return stats_; }
  const std::shared_ptr<const Font>& font() const { return font_; }

 private:
  struct Gpu;
  Renderer();

  std::unique_ptr<Gpu> gpu_;
  std::shared_ptr<const Font> font_;
  std::string fontProblem_;      // logged at the first Render, then cleared
  bool fontNoteLogged_ = false;  // the font's bakeNote, logged at the first Render
  RenderStats stats_;
  float sceneScale_ = 1;
  Scene* installedScene_ = nullptr;
  std::weak_ptr<const char> installedSceneLife_;
  int hookId_ = 0;
};

// ------------------------------------------------------------ offscreen context

struct HeadlessContextSettings {
  int width = 540;   // pixels
  int height = 960;  // pixels
  int samples = 4;   // multisampling; clamped to what the driver offers
};

/// An offscreen OpenGL ES 3.0 context through EGL (the surfaceless
/// platform, else a pbuffer on the default display) with a colour and
/// depth framebuffer of the given size. Made current (with its framebuffer
/// bound) on the calling thread at Create and by MakeCurrent.
class HeadlessContext {
 public:
  /// Fails (with the EGL or GL error name) when no context can be made or
  /// the size is not in 1..8192.
  static Result<std::unique_ptr<HeadlessContext>> Create(const HeadlessContextSettings& settings);
  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  void MakeCurrent();
  int width() const { return width_; }
  int height() const { return height_; }

  /// Makes the context current and renders one frame of `scene`.
  void RenderFrame(Renderer& renderer, Scene& scene);
  /// The last frame's pixels.
  Image ReadPixels();
  /// The last frame as a PNG file (see WritePng).
  bool SavePng(const std::string& path, std::string& error);

 private:
  struct Egl;
  HeadlessContext();

  std::unique_ptr<Egl> egl_;
  int width_ = 0, height_ = 0;
};

/// Registers the component types above (and PrimitiveMesh, TextAlign,
/// RenderSettings) under their own names.
void RegisterRenderTypes(TypeRegistry& types);

}  // namespace engine
