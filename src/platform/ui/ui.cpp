// Ui: layout, touches and drawing of the screen-space interface.
//
// Problem: a handful of small widget trees (a HUD, a pop-up, a hint) must be
// drawn over the 3D picture every frame and must take taps, on screens of
// any size, without the widgets knowing about screens or fingers.
// Approach: nothing is cached. Each use (drawing, a landing or lifting
// finger, a placement query) lays the live canvases out afresh into a flat
// list of nodes in drawing order, each with its rectangle, scale, alpha and
// touch switches inherited down the tree; drawing walks the list forwards,
// hit tests walk it backwards (topmost first). The trees are tens of
// objects, so a layout costs microseconds, and a click that changes the
// scene (a pop-up that removes itself) is seen by the very next hit test.
// Assumes: the main thread; canvases register themselves when enabled.
#include <algorithm>
#include <cmath>

#include "platform/ui/ui.h"

namespace engine {

// ------------------------------------------------------------ UiEvent

UiEvent::Id UiEvent::AddListener(std::function<void()> callback) {
  const Id id = nextId_++;
  listeners_.push_back({id, std::move(callback), false, {}});
  return id;
}

UiEvent::Id UiEvent::AddListener(const Object& owner, std::function<void()> callback) {
  const Id id = nextId_++;
  listeners_.push_back({id, std::move(callback), true, owner.lifeToken()});
  return id;
}

void UiEvent::RemoveListener(Id id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void UiEvent::Invoke(Scene& scene, std::string_view where) {
  std::erase_if(listeners_, [](const Listener& l) { return l.owned && l.owner.expired(); });
  // A snapshot of the ids: listeners may add or remove listeners meanwhile.
  std::vector<Id> ids;
  ids.reserve(listeners_.size());
  for (const Listener& l : listeners_) ids.push_back(l.id);
  for (Id id : ids) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [id](const Listener& l) { return l.id == id; });
    if (it == listeners_.end()) continue;  // removed before its turn
    if (it->owned && it->owner.expired()) continue;
    // A copy: the listener may remove itself while it runs.
    std::function<void()> callback = it->callback;
    scene.Guard(where, callback);
  }
}

// ------------------------------------------------------------ placement

float Canvas::ScaleFor(Vec2 viewport) const {
  const Vec2 ref = referenceResolution;
  if (!(ref.x > 0) || !(ref.y > 0) || !std::isfinite(ref.x) || !std::isfinite(ref.y)) return 1;
  return std::min(viewport.x / ref.x, viewport.y / ref.y);
}

void Canvas::OnEnable() {
  scene().Module<Ui>().Add(*this);
}

void Canvas::OnDisable() {
  if (Ui* ui = scene().FindModule<Ui>()) ui->Remove(*this);
}

Rect UiRect::Place(const Rect& parent, float scale) const {
  const Vec2 parentMin(parent.x, parent.y);
  const Vec2 parentSize(parent.width, parent.height);
  const Vec2 span = (anchorMax - anchorMin) * parentSize;
  const Vec2 own = glm::max(span + size * scale, Vec2(0));
  const Vec2 anchorPoint = parentMin + glm::mix(anchorMin, anchorMax, pivot) * parentSize;
  const Vec2 pivotPoint = anchorPoint + offset * scale;
  const Vec2 min = pivotPoint - pivot * own;
  return {min.x, min.y, own.x, own.y};
}

void CanvasGroup::SetAlpha(float alpha) {
  alpha_ = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
}

// ------------------------------------------------------------ Ui

Ui::Ui(Scene& scene) : scene_(scene), input_(scene.Module<Input>()) {
  input_->SetPointerOverUITest([this](int32_t finger) { return IsPointerOverUI(finger); });
  touchHook_ = scene.AddFrameHook(
      FramePhase::Input, [this] { ProcessTouches(); }, kTouchOrder);
  drawHook_ = scene.AddFrameHook(
      FramePhase::Render, [this] { Draw(); }, kDrawOrder);
}

Ui::~Ui() {
  scene_.RemoveFrameHook(touchHook_);
  scene_.RemoveFrameHook(drawHook_);
  if (Input* input = input_.Get()) input->SetPointerOverUITest({});
}

void Ui::SetViewportSize(int width, int height) {
  if (width < 1 || height < 1) return;
  viewport_ = Vec2(float(width), float(height));
}

Vec2 Ui::viewportSize() const {
  if (viewport_) return *viewport_;
  if (const Input* input = input_.Get()) {
    return Vec2(float(input->screen().width), float(input->screen().height));
  }
  return Vec2(0);
}

namespace {
// Viewport pixels per screen pixel, per axis; 1 where the screen is empty.
Vec2 ScreenScale(Vec2 viewport, const Input* input) {
  if (!input) return Vec2(1);
  const Vec2 screen(float(input->screen().width), float(input->screen().height));
  return Vec2(screen.x > 0 ? viewport.x / screen.x : 1, screen.y > 0 ? viewport.y / screen.y : 1);
}
}  // namespace

Vec2 Ui::ScreenToViewport(Vec2 screen) const {
  return screen * ScreenScale(viewportSize(), input_.Get());
}

Vec2 Ui::ViewportToScreen(Vec2 viewport) const {
  const Vec2 k = ScreenScale(viewportSize(), input_.Get());
  return Vec2(k.x > 0 ? viewport.x / k.x : viewport.x, k.y > 0 ? viewport.y / k.y : viewport.y);
}

void Ui::Add(Canvas& canvas) {
  for (const Ref<Canvas>& c : canvases_) {
    if (c.Get() == &canvas) return;
  }
  canvases_.emplace_back(canvas);
}

void Ui::Remove(Canvas& canvas) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; });
}

std::vector<Ui::Node> Ui::Layout() const {
  std::vector<Canvas*> roots;
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* canvas = ref.Get();
    if (!canvas || !canvas->isActiveAndEnabled()) continue;
    // A canvas inside another canvas's tree is laid out as part of that tree.
    const Transform* parent = canvas->transform().parent();
    if (parent && parent->gameObject().GetComponentInParent<Canvas>()) continue;
    roots.push_back(canvas);
  }
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return a->gameObject().id() < b->gameObject().id();
  });
  std::vector<Node> nodes;
  const Vec2 viewport = viewportSize();
  for (Canvas* canvas : roots) {
    const float scale = canvas->ScaleFor(viewport);
    LayoutTree(canvas->gameObject(), Rect{0, 0, viewport.x, viewport.y}, scale, 1, true, true, true,
               nodes);
  }
  return nodes;
}

void Ui::LayoutTree(GameObject& object, Rect parentRect, float scale, float alpha,
                    bool interactable, bool blocks, bool isRoot, std::vector<Node>& out) const {
  if (!object.activeInHierarchy() || object.isDestroying()) return;
  Rect rect = parentRect;
  if (!isRoot) {
    if (const UiRect* placement = object.GetComponent<UiRect>()) {
      rect = placement->Place(parentRect, scale);
      const float own = std::isfinite(placement->scale) ? std::max(0.0f, placement->scale) : 1;
      if (own != 1) {
        const Vec2 pivotPoint(rect.x + placement->pivot.x * rect.width,
                              rect.y + placement->pivot.y * rect.height);
        rect.width *= own;
        rect.height *= own;
        rect.x = pivotPoint.x - placement->pivot.x * rect.width;
        rect.y = pivotPoint.y - placement->pivot.y * rect.height;
        scale *= own;
      }
    }
  }
  for (const CanvasGroup* group : object.GetComponents<CanvasGroup>()) {
    if (!group->enabled()) continue;
    alpha *= group->alpha();
    interactable = interactable && group->interactable;
    blocks = blocks && group->blocksTouches;
  }
  out.push_back({&object, rect, scale, alpha, interactable, blocks});
  for (Transform* child : object.transform().children()) {
    LayoutTree(child->gameObject(), rect, scale, alpha, interactable, blocks, false, out);
  }
}

std::optional<Ui::Placement> Ui::PlacementOf(const GameObject& object) const {
  for (const Node& node : Layout()) {
    if (node.object != &object) continue;
    Placement p;
    p.rect = node.rect;
    const Vec2 min = ViewportToScreen(Vec2(node.rect.x, node.rect.y));
    const Vec2 max = ViewportToScreen(Vec2(node.rect.xMax(), node.rect.yMax()));
    p.screenRect = {min.x, min.y, max.x - min.x, max.y - min.y};
    p.alpha = node.alpha;
    p.interactable = node.interactable;
    p.visible = node.alpha > 0;
    return p;
  }
  return std::nullopt;
}

Widget* Ui::TargetAt(const std::vector<Node>& nodes, Vec2 viewport, Button** button) const {
  *button = nullptr;
  for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
    if (!(node->alpha > 0) || !node->blocks || !node->rect.Contains(viewport)) continue;
    const std::vector<Widget*> widgets = node->object->GetComponents<Widget>();
    // The last component of an object is drawn last, so it is met first.
    for (auto w = widgets.rbegin(); w != widgets.rend(); ++w) {
      Widget* widget = *w;
      if (!widget->enabled()) continue;
      switch (widget->touchRole()) {
        case Widget::TouchRole::None:
          continue;
        case Widget::TouchRole::Block:
          return widget;
        case Widget::TouchRole::Press:
          if (!node->interactable) continue;
          *button = static_cast<Button*>(widget);
          return widget;
      }
    }
  }
  return nullptr;
}

Button* Ui::ButtonAt(Vec2 screen) const {
  Button* button = nullptr;
  TargetAt(Layout(), ScreenToViewport(screen), &button);
  return button;
}

bool Ui::IsOverUI(Vec2 screen) const {
  Button* button = nullptr;
  return TargetAt(Layout(), ScreenToViewport(screen), &button) != nullptr;
}

bool Ui::IsPointerOverUI(int32_t fingerId) const {
  const Input* input = input_.Get();
  if (!input || canvases_.empty()) return false;
  for (const Touch& touch : input->touches()) {
    if (touch.fingerId == fingerId) return IsOverUI(touch.position);
  }
  return false;
}

void Ui::RefreshPressed() {
  for (const Ref<Button>& ref : pressedShown_) {
    if (Button* b = ref.Get()) b->pressedFingers_ = 0;
  }
  pressedShown_.clear();
  for (auto& [finger, press] : presses_) {
    Button* b = press.button.Get();
    if (!b || !press.inside) continue;
    if (b->pressedFingers_++ == 0) pressedShown_.emplace_back(*b);
  }
}

void Ui::ProcessTouches() {
  Input* input = input_.Get();
  if (!input) return;
  if (input->touchCount() == 0 && presses_.empty()) return;
  // Fingers the platform no longer reports cannot click any more.
  std::erase_if(presses_, [&](const auto& entry) {
    for (const Touch& t : input->touches()) {
      if (t.fingerId == entry.first) return false;
    }
    return true;
  });
  // A copy: a click runs game code, which must not change the list walked.
  const std::vector<Touch> touches(input->touches().begin(), input->touches().end());
  for (const Touch& touch : touches) {
    const Vec2 at = ScreenToViewport(touch.position);
    switch (touch.phase) {
      case TouchPhase::Began: {
        Button* button = nullptr;
        TargetAt(Layout(), at, &button);
        if (button) presses_[touch.fingerId] = Press{Ref<Button>(button), true};
        break;
      }
      case TouchPhase::Moved:
      case TouchPhase::Stationary: {
        auto it = presses_.find(touch.fingerId);
        if (it == presses_.end()) break;
        Button* over = nullptr;
        TargetAt(Layout(), at, &over);
        it->second.inside = over && over == it->second.button.Get();
        break;
      }
      case TouchPhase::Ended: {
        auto it = presses_.find(touch.fingerId);
        if (it == presses_.end()) break;
        Ref<Button> pressed = it->second.button;
        presses_.erase(it);
        // Laid out again: an earlier click this frame may have changed the scene.
        Button* over = nullptr;
        TargetAt(Layout(), at, &over);
        if (over && over == pressed.Get()) {
          RefreshPressed();
          over->Click();
        }
        break;
      }
      case TouchPhase::Cancelled:
        presses_.erase(touch.fingerId);
        break;
    }
  }
  RefreshPressed();
}

void Ui::Draw() {
  Overlay* overlay = canvases_.empty() ? scene_.FindModule<Overlay>() : &scene_.Module<Overlay>();
  if (!overlay) return;
  // Starts the overlay's frame even when nothing is drawn, so the interface
  // of an earlier frame is not drawn again.
  overlay->BeginFrame();
  if (canvases_.empty()) return;
  for (const Node& node : Layout()) {
    if (!(node.alpha > 0)) continue;
    for (const Widget* widget : node.object->GetComponents<Widget>()) {
      if (!widget->enabled()) continue;
      widget->Draw(
          Widget::DrawArgs{*overlay, node.rect, node.scale, node.alpha, node.interactable});
    }
  }
}

}  // namespace engine
