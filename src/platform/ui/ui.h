// ui: screen-space widgets, laid out against the screen and drawn into the
// render Overlay every frame; buttons clicked by touches.
//
// A tree of scene objects is an interface when its root carries a Canvas:
//
//   Canvas "UIHUD"            referenceResolution 1080 x 1920
//     Panel "Bar"            UiRect: top centre, 760 x 44
//       Slider                (the same object may carry several widgets)
//     Text "Level"            UiRect: ...
//
// Placement (UiRect, reference pixels). Every object under a canvas is
// placed inside its parent's rectangle; the canvas's own rectangle is the
// whole viewport. The canvas scale is min(viewport width / reference width,
// viewport height / reference height): the reference layout shrinks or
// grows to fit the real screen without distortion. A UiRect gives
//   anchorMin, anchorMax  fractions of the parent rectangle (0,0 bottom-left,
//                         1,1 top-right); equal anchors pin a point, unequal
//                         anchors stretch with the parent;
//   size                  reference pixels added to the anchors' span (the
//                         size itself when the anchors are equal; 0 fills
//                         the span, negative insets it);
//   pivot                 the point of the object's own rectangle (fractions
//                         of it) that sits at the anchor point;
//   offset                reference pixels from the anchor point to the pivot.
// That is: span = (anchorMax - anchorMin) * parent size;
//          own size = span + size * scale;
//          pivot point = parent min + lerp(anchorMin, anchorMax, pivot) * parent size
//                        + offset * scale;
//          own min = pivot point - pivot * own size.
// An object without a UiRect fills its parent. Font sizes and corner radii
// are reference pixels too and scale with the canvas.
//
// Coordinates. Pixels, x right, y up, origin bottom-left, as everywhere. The
// interface is laid out in the viewport the picture is drawn in: the size a
// host reports with Ui::SetViewportSize, else engine::Input's screen.
// Touches arrive in Input's screen pixels and are mapped proportionally into
// the viewport (the identity when the two agree, as on the desktop).
//
// Drawing. In the Render phase (before the renderer's own hook) every
// enabled Canvas of an active object is drawn, lowest sortOrder first (ties:
// older canvas first), each tree depth-first: parents before children,
// children in order, so later siblings cover earlier ones. A widget is drawn
// when it is enabled, its object is active in the hierarchy and its alpha
// (its own colour's alpha times every CanvasGroup alpha on its object and
// above) is above 0. Without a renderer the shapes are still produced and
// nothing else happens.
//
// Touches. Right after the touches are polled (Input phase) each landing
// finger presses the topmost touch target under it: a Button that is
// interactable (itself and every CanvasGroup above), or a Panel that
// blocks touches. A button is clicked when a finger that pressed it ends
// (not cancels) over it again, still the topmost target there; any finger
// counts (the desktop mouse is finger 0). Dragging out and releasing
// outside clicks nothing. A fully transparent or hidden widget is no target.
// Input::IsPointerOverUI(finger) answers whether that finger is over a
// touch target now.
//
// Clicks run the button's onClick listeners in adding order; an exception in
// one is written to the scene's error log and the next still runs.
//
// Ownership. Widgets are components owned by their objects. The Ui module
// (scene.Module<Ui>(), made by the first Canvas) keeps checked handles of
// the live canvases and of pressed buttons only; rectangles it returns are
// values, valid for the layout of the moment (the next change of the scene
// or the screen may move things). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"

namespace engine {

class TypeRegistry;
class Ui;

// ------------------------------------------------------------ events

/// A multicast of callbacks without arguments (a button's onClick).
class UiEvent {
 public:
  using Id = int;

  /// Adds a callback; returns its id for RemoveListener.
  Id AddListener(std::function<void()> callback);
  /// Adds a callback tied to `owner`: it is skipped (and dropped) once the
  /// owner has been destroyed, so it never runs on a dead object.
  Id AddListener(const Object& owner, std::function<void()> callback);
  /// A member function of `target`, tied to the target's life.
  template <class T, class C>
  requires std::is_base_of_v<Object, T> && std::is_base_of_v<C, T> Id
  AddListener(T& target, void (C::*method)()) {
    T* self = &target;
    return AddListener(target, [self, method] { (self->*method)(); });
  }
  /// Removing an id that is not there changes nothing.
  void RemoveListener(Id id);
  /// Listeners in place (including ones whose owner is gone but not yet dropped).
  size_t listenerCount() const { return listeners_.size(); }

  /// Calls the listeners in adding order, over the list as it stood when the
  /// call began: one added meanwhile waits for the next call, one removed
  /// before its turn is not called. An exception in a listener is written to
  /// `scene`'s error log as "<where>: <message>" and the next one runs.
  void Invoke(Scene& scene, std::string_view where);

 private:
  struct Listener {
    Id id;
    std::function<void()> callback;
    bool owned = false;
    std::weak_ptr<const char> owner;
  };
  std::vector<Listener> listeners_;
  Id nextId_ = 1;
};

// ------------------------------------------------------------ placement

/// The root of an interface tree. Data name "Canvas".
class Canvas : public Component {
 public:
  /// The layout's design size, reference pixels; both must be positive
  /// (otherwise the scale is 1).
  Vec2 referenceResolution{1080, 1920};
  /// Canvases draw in ascending sortOrder (ties: older first); higher ones
  /// are on top, for drawing and for touches.
  int32_t sortOrder = 0;

  /// Viewport pixels per reference pixel for a viewport of `viewport`.
  float ScaleFor(Vec2 viewport) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

/// Where an object sits inside its parent's rectangle (see the header).
/// Data name "UiRect".
class UiRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle
  Vec2 anchorMax{0.5f, 0.5f};  // fractions of the parent rectangle
  Vec2 pivot{0.5f, 0.5f};      // fractions of the own rectangle
  Vec2 offset{0, 0};           // reference pixels, anchor point to pivot
  Vec2 size{100, 100};         // reference pixels, added to the anchors' span
  /// Grows or shrinks the placed rectangle round its pivot, and everything
  /// under it with it (sizes, offsets, corners, text): a pop-up scales in
  /// with it. 1 is as laid out; below 0 counts as 0.
  float scale = 1;

  /// The rectangle inside `parent` at `scale` viewport pixels per
  /// reference pixel (this rect's own `scale` not applied). A negative
  /// size comes out as 0.
  Rect Place(const Rect& parent, float scale) const;
};

/// Opacity and touch switches for its object and everything under it.
/// alpha()/SetAlpha() let tweens fade it (tween.h's Fade). Data name
/// "CanvasGroup", fields "alpha", "interactable", "blocksTouches".
class CanvasGroup : public Component {
 public:
  /// Buttons in the subtree can be clicked.
  bool interactable = true;
  /// Widgets in the subtree can be touch targets at all.
  bool blocksTouches = true;

  /// 0 (invisible) to 1; multiplies the alpha of the whole subtree.
  float alpha() const { return alpha_; }
  /// Clamped to 0..1; not a number counts as 0.
  void SetAlpha(float alpha);

 private:
  float alpha_ = 1;
};

// ------------------------------------------------------------ widgets

/// What every drawable interface element shares.
class Widget : public Component {
 public:
  /// What a finger landing on it meets.
  enum class TouchRole { None, Block, Press };

  /// Where and how it is drawn this time: its rectangle (viewport pixels),
  /// the canvas scale, the alpha of the groups above it and whether they
  /// let buttons be clicked.
  struct DrawArgs {
    Overlay& overlay;
    Rect rect;
    float scale;
    float alpha;
    bool interactable;
  };

 protected:
  friend class Ui;
  virtual void Draw(const DrawArgs& args) const = 0;
  virtual TouchRole touchRole() const { return TouchRole::None; }
};

/// A filled, optionally rounded rectangle: a panel. Data name "Panel",
/// fields "color", "cornerRadius", "blocksTouches".
class Panel : public Widget {
 public:
  Color color{1, 1, 1, 1};
  float cornerRadius = 0;      // reference pixels
  bool blocksTouches = false;  // a touch on it goes no further (and reaches no button beneath)

 protected:
  void Draw(const DrawArgs& args) const override;
  TouchRole touchRole() const override {
    return blocksTouches ? TouchRole::Block : TouchRole::None;
  }
};

enum class VerticalAlign : int32_t { Top, Middle, Bottom };

/// A label. UTF-8 text, "\n" starts a new line; each line is aligned by
/// `alignment` inside the rectangle, the block of lines by
/// `verticalAlignment`. An outline (outlineWidth above 0 and an outline
/// colour that shows) is drawn round the letters, so the label reads over
/// any background. Text is no touch target. Data name "Text"; every public
/// field is a data field of the same name.
class Text : public Widget {
 public:
  std::string text;
  float fontSize = 64;  // reference pixels
  Color color{1, 1, 1, 1};
  TextAlign alignment = TextAlign::Center;
  VerticalAlign verticalAlignment = VerticalAlign::Middle;
  /// Draws smaller when the text would not fit the rectangle (needs the
  /// overlay's font to measure; without one it draws at fontSize).
  bool shrinkToFit = false;
  Color outlineColor{0, 0, 0, 0};
  float outlineWidth = 0;  // reference pixels

 protected:
  void Draw(const DrawArgs& args) const override;
};

enum class TriangleDirection : int32_t { Up = 0, Right = 1, Down = 2, Left = 3 };

/// A filled triangle filling its rectangle, pointing `direction`, with a
/// smooth edge: an arrow head. Data name "Triangle", fields "color",
/// "direction". No touch target.
class Triangle : public Widget {
 public:
  Color color{1, 1, 1, 1};
  TriangleDirection direction = TriangleDirection::Up;

 protected:
  void Draw(const DrawArgs& args) const override;
};

/// Scales its object's UiRect in from `from` to 1 over `duration` seconds
/// of game time each time it is switched on, eased out (fast, then
/// settling), so a pop-up grows into place. Data name "UiScaleIn", fields
/// "from", "duration".
class UiScaleIn : public Component {
 public:
  float from = 0.6f;
  float duration = 0.25f;  // seconds of game time; 0 or less: at once

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  float elapsed_ = 0;
  void Apply();
};

/// A horizontal bar showing a value between minValue and maxValue, filled
/// from the left. The value is stored as given and drawn clamped to the
/// range. Data name "Slider", fields "value", "minValue", "maxValue",
/// "backgroundColor", "fillColor", "cornerRadius", "fillInset".
class Slider : public Widget {
 public:
  float value = 0;
  float minValue = 0;
  float maxValue = 1;
  Color backgroundColor{0, 0, 0, 0.35f};
  Color fillColor{1, 1, 1, 1};
  float cornerRadius = 0;  // reference pixels
  float fillInset = 0;     // reference pixels between the background's edge and the fill

  /// The filled share, 0..1: (value - min) / (max - min) clamped; 0 when the
  /// range is empty or a value is not a number.
  float normalizedValue() const;

 protected:
  void Draw(const DrawArgs& args) const override;
};

/// A panel with a label that runs onClick when tapped (see the header).
/// Data name "Button", fields "color", "pressedColor", "disabledColor",
/// "cornerRadius", "interactable", "label", "labelSize", "labelColor".
class Button : public Widget {
 public:
  Color color{1, 1, 1, 1};
  Color pressedColor{0.8f, 0.8f, 0.8f, 1};  // while a finger holds it
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
  float cornerRadius = 0;  // reference pixels
  bool interactable = true;
  std::string label;
  float labelSize = 64;  // reference pixels
  Color labelColor{0, 0, 0, 1};

  UiEvent onClick;

  /// Runs the click as a tap would (the listeners, each guarded).
  void Click();
  /// Whether a finger that pressed it is over it now.
  bool pressed() const { return pressedFingers_ > 0; }

 protected:
  void Draw(const DrawArgs& args) const override;
  TouchRole touchRole() const override { return interactable ? TouchRole::Press : TouchRole::None; }

 private:
  friend class Ui;
  int pressedFingers_ = 0;
};

// ------------------------------------------------------------ the module

/// The scene's interface: scene.Module<Ui>().
class Ui : public Object {
 public:
  /// Order of the touch hook in FramePhase::Input: right after the poll.
  static constexpr int kTouchOrder = Input::kPollOrder + 1000;
  /// Order of the drawing hook in FramePhase::Render: before the renderer's.
  static constexpr int kDrawOrder = Renderer::kHookOrder - 100;

  explicit Ui(Scene& scene);
  ~Ui() override;
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  /// The viewport the picture is drawn in, as a host reports it (pixels,
  /// each side at least 1; other values are refused and change nothing).
  /// Until one is reported, Input's screen is the viewport.
  void SetViewportSize(int width, int height);
  void ClearViewportSize() { viewport_.reset(); }
  /// The size layouts use now.
  Vec2 viewportSize() const;

  /// A point in Input's screen pixels (a touch) in viewport pixels, and back.
  Vec2 ScreenToViewport(Vec2 screen) const;
  Vec2 ViewportToScreen(Vec2 viewport) const;

  /// Where an object of a live interface is, as the layout places it now.
  struct Placement {
    Rect rect;        // viewport pixels
    Rect screenRect;  // the same in Input's screen pixels, where touches land
    float alpha = 1;  // product of the CanvasGroup alphas on it and above
    bool interactable = true;
    bool visible = false;  // alpha above 0 (it is active and under an enabled canvas)
  };
  /// nullopt when `object` is not active under an enabled Canvas.
  std::optional<Placement> PlacementOf(const GameObject& object) const;

  /// The button a finger landing at `screen` (Input's pixels) would press,
  /// or null (nothing there, or a blocking panel on top).
  Button* ButtonAt(Vec2 screen) const;
  /// Whether a touch at `screen` meets a touch target (button or blocking panel).
  bool IsOverUI(Vec2 screen) const;
  /// The same for a finger of this frame's touches (false when it is not down).
  bool IsPointerOverUI(int32_t fingerId) const;

  /// Handles this frame's touches: presses, releases, clicks. Runs by
  /// itself in the Input phase; tests driving Input::Poll call it.
  void ProcessTouches();
  /// Draws every live canvas into the Overlay. Runs by itself in the
  /// Render phase.
  void Draw();

  /// Canvases enabled now (any order).
  size_t canvasCount() const { return canvases_.size(); }

 private:
  friend class Canvas;
  struct Node {
    GameObject* object;
    Rect rect;
    float scale;
    float alpha;
    bool interactable;
    bool blocks;
  };
  void Add(Canvas& canvas);
  void Remove(Canvas& canvas);
  /// Every live interface object in drawing order.
  std::vector<Node> Layout() const;
  void LayoutTree(GameObject& object, Rect parentRect, float scale, float alpha, bool interactable,
                  bool blocks, bool isRoot, std::vector<Node>& out) const;
  /// Topmost target at a viewport point: a button, or null for none or a panel.
  Widget* TargetAt(const std::vector<Node>& nodes, Vec2 viewport, Button** button) const;
  void RefreshPressed();

  Scene& scene_;
  Ref<Input> input_;
  std::vector<Ref<Canvas>> canvases_;
  std::optional<Vec2> viewport_;
  struct Press {
    Ref<Button> button;
    bool inside = true;
  };
  std::map<int32_t, Press> presses_;       // by finger id
  std::vector<Ref<Button>> pressedShown_;  // buttons last marked pressed
  int touchHook_ = 0;
  int drawHook_ = 0;
};

/// Registers Canvas, UiRect, CanvasGroup, Panel, Text, Slider and Button
/// with their fields, and the enumeration VerticalAlign. RegisterRenderTypes
/// comes first: it registers TextAlign, which Text uses.
void RegisterUiTypes(TypeRegistry& types);

}  // namespace engine
