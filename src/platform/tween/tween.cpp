// The tween runner.
//
// Problem: many small animations (rope throws, swings, fades, time-scale
// ramps) that must advance on the scaled game clock, chain into sequences
// whose callbacks fire in order even when one long frame spans several
// steps, and never touch an object that has been destroyed.
//
// Approach: every tween is a reference-counted node owned by the runner
// (and, once appended, by its sequence); handles hold weak references, so a
// handle outlives its tween safely. A node is stepped by a span of seconds
// and reports whether it reached its end and how much of the span it did
// not use; a sequence hands that remainder to its next step, which is what
// keeps several steps in one frame exact and ordered. Liveness is checked
// through the life tokens of the target and links (engine::Object) plus the
// "marked for destruction" flag of their object and its ancestors, before
// any value is read or written.
//
// Assumes: single thread; user code (getters, setters, callbacks) may
// create, kill or complete tweens, so nodes are held by shared_ptr while
// they run and removal from the running list waits for the end of a walk.
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace engine {

float EaseValue(Ease ease, float t) {
  if (!(t > 0)) return 0;  // also NaN
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      float u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4 * t * t * t;
      float u = 1 - t;
      return 1 - 4 * u * u * u;
    }
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return 0.5f * (1 - std::cos(kPi * t));
    case Ease::InExpo:
      return std::exp2(10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? 0.5f * std::exp2(20 * t - 10) : 1 - 0.5f * std::exp2(10 - 20 * t);
  }
  return t;
}

namespace tween_detail {

constexpr double kForever = std::numeric_limits<double>::infinity();

/// Something whose destruction ends a tween.
struct Link {
  std::weak_ptr<const char> life;
  Ref<GameObject> object;  // the scene object it belongs to, if any

  static Link To(Object& o) {
    Link link{o.lifeToken(), nullptr};
    if (auto* go = dynamic_cast<GameObject*>(&o)) {
      link.object = go;
    } else if (auto* c = dynamic_cast<Component*>(&o)) {
      link.object = &c->gameObject();
    } else if (auto* t = dynamic_cast<Transform*>(&o)) {
      link.object = &t->gameObject();
    }
    return link;
  }

  bool Gone() const {
    if (life.expired()) return true;
    GameObject* go = object.Get();
    if (!go) return object.wasSet();
    for (const Transform* t = &go->transform(); t; t = t->parent()) {
      if (t->gameObject().isDestroying()) return true;
    }
    return false;
  }
};

struct Node {
  virtual ~Node() = default;

  Tweens* runner = nullptr;
  double duration = 0;  // seconds of game time
  double elapsed = 0;
  Ease ease = kDefaultEase;
  bool snapping = false;
  bool begun = false;
  bool ended = false;
  bool paused = false;
  bool inSequence = false;
  bool busy = false;  // user code of this node is running
  bool completeRequested = false;
  std::function<void()> onComplete;
  std::vector<Link> links;  // the target first, if there is one

  bool Gone() const {
    for (const Link& link : links) {
      if (link.Gone()) return true;
    }
    return false;
  }
  virtual bool AnyGone() const { return Gone(); }
  virtual bool IsSequence() const { return false; }
  /// Reads the starting values.
  virtual void Begin() {}
  /// Writes the value at eased progress `p` (exactly 1 at the end).
  virtual void Apply(float p) {}
};

Vec3 Snap(Vec3 v, bool snapping) {
  return snapping ? glm::round(v) : v;
}

struct TargetNode : Node {
  explicit TargetNode(Transform& t) : target(t) { links.push_back(Link::To(t)); }
  Ref<Transform> target;
};

struct MoveNode : TargetNode {
  MoveNode(Transform& t, Vec3 to) : TargetNode(t), to(to) {}
  void Begin() override { from = target->position(); }
  void Apply(float p) override {
    target->SetPosition(Snap(p >= 1 ? to : glm::mix(from, to, p), snapping));
  }
  Vec3 from{0}, to;
};

struct MoveYNode : TargetNode {
  MoveYNode(Transform& t, float to) : TargetNode(t), to(to) {}
  void Begin() override { from = target->position().y; }
  void Apply(float p) override {
    Vec3 position = target->position();
    position.y = p >= 1 ? to : from + (to - from) * p;
    target->SetPosition(Snap(position, snapping));
  }
  float from = 0, to;
};

struct LocalRotateNode : TargetNode {
  LocalRotateNode(Transform& t, Vec3 degrees) : TargetNode(t), to(Euler(degrees)) {}
  void Begin() override { from = target->localRotation(); }
  void Apply(float p) override {
    target->SetLocalRotation(p >= 1 ? to : SlerpShortest(from, to, p));
  }
  Quat from = Identity(), to;
};

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
  float u2 = u * u, u3 = u2 * u;
  return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

struct PathNode : TargetNode {
  PathNode(Transform& t, std::vector<Vec3> points, PathType type, int resolution)
      : TargetNode(t), points(std::move(points)), type(type), resolution(std::max(1, resolution)) {}

  void Begin() override {
    std::vector<Vec3> way;
    way.reserve(points.size() + 1);
    way.push_back(target->position());
    way.insert(way.end(), points.begin(), points.end());
    samples.clear();
    if (type == PathType::Linear || way.size() < 2) {
      samples = way;
    } else {
      size_t n = way.size();
      samples.reserve((n - 1) * resolution + 1);
      samples.push_back(way[0]);
      for (size_t i = 0; i + 1 < n; ++i) {
        // Mirrored neighbours at the ends: the curve leaves the first point
        // and reaches the last along their chords.
        Vec3 p0 = i > 0 ? way[i - 1] : 2.0f * way[0] - way[1];
        Vec3 p3 = i + 2 < n ? way[i + 2] : 2.0f * way[n - 1] - way[n - 2];
        for (int k = 1; k < resolution; ++k) {
          samples.push_back(CatmullRom(p0, way[i], way[i + 1], p3, float(k) / resolution));
        }
        samples.push_back(way[i + 1]);  // exactly through every point
      }
    }
    along.assign(samples.size(), 0);
    for (size_t i = 1; i < samples.size(); ++i) {
      along[i] = along[i - 1] + glm::length(samples[i] - samples[i - 1]);
    }
  }

  void Apply(float p) override {
    if (samples.size() < 2) return;  // no points: stay
    float total = along.back();
    if (p >= 1 || !(total > 0)) {
      target->SetPosition(Snap(samples.back(), snapping));
      return;
    }
    float distance = std::max(p, 0.0f) * total;
    size_t i = std::upper_bound(along.begin(), along.end(), distance) - along.begin();
    i = std::clamp<size_t>(i, 1, samples.size() - 1);
    float piece = along[i] - along[i - 1];
    float u = piece > 0 ? (distance - along[i - 1]) / piece : 1;
    target->SetPosition(Snap(glm::mix(samples[i - 1], samples[i], u), snapping));
  }

  std::vector<Vec3> points;
  PathType type;
  int resolution;
  std::vector<Vec3> samples;
  std::vector<float> along;  // distance along the samples, units
};

struct FloatNode : Node {
  FloatNode(std::function<float()> get, std::function<void(float)> set, float to)
      : get(std::move(get)), set(std::move(set)), to(to) {}
  void Begin() override { from = get ? get() : to; }
  void Apply(float p) override {
    if (set) set(p >= 1 ? to : from + (to - from) * p);
  }
  std::function<float()> get;
  std::function<void(float)> set;
  float from = 0, to;
};

struct SequenceNode : Node {
  struct Entry {
    enum class Kind { Tween, Interval, Callback } kind;
    std::shared_ptr<Node> tween;
    double seconds = 0;
    std::function<void()> call;
  };
  bool IsSequence() const override { return true; }
  bool AnyGone() const override {
    if (Gone()) return true;
    for (const Entry& e : steps) {
      if (e.tween && e.tween->AnyGone()) return true;
    }
    return false;
  }
  bool Contains(const Node* node) const {
    for (const Entry& e : steps) {
      if (!e.tween) continue;
      if (e.tween.get() == node) return true;
      if (e.tween->IsSequence() && static_cast<const SequenceNode&>(*e.tween).Contains(node)) {
        return true;
      }
    }
    return false;
  }
  std::vector<Entry> steps;
  size_t current = 0;
  double stepElapsed = 0;  // within the current interval
};

void Kill(Node& node) {
  node.ended = true;
  if (node.IsSequence()) {
    for (auto& e : static_cast<SequenceNode&>(node).steps) {
      if (e.tween && !e.tween->ended) Kill(*e.tween);
    }
  }
}

double CheckedDuration(float seconds) {
  return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

/// Marks a node busy while its own code runs; restores the previous state.
class BusyScope {
 public:
  explicit BusyScope(Node& node) : node_(node), was_(node.busy) { node_.busy = true; }
  ~BusyScope() { node_.busy = was_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Node& node_;
  bool was_;
};

}  // namespace tween_detail

using tween_detail::Node;
using tween_detail::SequenceNode;

// ------------------------------------------------------------------ handles

Tween& Tween::SetEase(Ease ease) {
  if (auto n = node_.lock()) n->ease = ease;
  return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
  if (auto n = node_.lock()) n->snapping = snapping;
  return *this;
}

Tween& Tween::SetLink(Object& object) {
  if (auto n = node_.lock(); n && !n->ended) n->links.push_back(tween_detail::Link::To(object));
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (auto n = node_.lock(); n && !n->ended) n->onComplete = std::move(callback);
  return *this;
}

void Tween::Kill() {
  if (auto n = node_.lock(); n && !n->inSequence) tween_detail::Kill(*n);
}

void Tween::Complete() {
  auto n = node_.lock();
  if (!n || n->ended || n->inSequence) return;
  if (n->busy) {
    n->completeRequested = true;  // finished by the step that is running it
    return;
  }
  n->runner->CompleteNow(*n);
}

void Tween::Pause() {
  if (auto n = node_.lock(); n && !n->inSequence) n->paused = true;
}

void Tween::Play() {
  if (auto n = node_.lock(); n && !n->inSequence) n->paused = false;
}

bool Tween::IsActive() const {
  auto n = node_.lock();
  return n && !n->ended;
}

bool Tween::IsPlaying() const {
  auto n = node_.lock();
  return n && !n->ended && !n->paused;
}

float Tween::duration() const {
  auto n = node_.lock();
  return n ? static_cast<float>(n->duration) : 0.0f;
}

Sequence& Sequence::Append(const Tween& tween) {
  auto n = node_.lock();
  if (!n) return *this;
  auto& seq = static_cast<SequenceNode&>(*n);
  auto child = tween.node_.lock();
  const char* refusal = nullptr;
  if (seq.begun || seq.ended) {
    refusal = "the sequence has already started";
  } else if (!child) {
    refusal = "the tween has ended or the handle is empty";
  } else if (child.get() == &seq ||
             (child->IsSequence() && static_cast<SequenceNode&>(*child).Contains(&seq))) {
    refusal = "a sequence cannot contain itself";
  } else if (child->inSequence) {
    refusal = "the tween is already in a sequence";
  } else if (child->begun || child->ended) {
    refusal = "the tween has already started";
  }
  if (refusal) {
    seq.runner->scene_.log().Error(std::string("tween: Sequence::Append refused: ") + refusal);
    return *this;
  }
  child->inSequence = true;
  seq.duration += child->duration;
  seq.steps.push_back({SequenceNode::Entry::Kind::Tween, std::move(child), 0, nullptr});
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  auto n = node_.lock();
  if (!n) return *this;
  auto& seq = static_cast<SequenceNode&>(*n);
  if (seq.begun || seq.ended) {
    seq.runner->scene_.log().Error(
        "tween: Sequence::AppendInterval refused: the sequence has already started");
    return *this;
  }
  double length = tween_detail::CheckedDuration(seconds);
  if (length <= 0) return *this;
  seq.duration += length;
  seq.steps.push_back({SequenceNode::Entry::Kind::Interval, nullptr, length, nullptr});
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  auto n = node_.lock();
  if (!n) return *this;
  auto& seq = static_cast<SequenceNode&>(*n);
  if (seq.begun || seq.ended) {
    seq.runner->scene_.log().Error(
        "tween: Sequence::AppendCallback refused: the sequence has already started");
    return *this;
  }
  seq.steps.push_back({SequenceNode::Entry::Kind::Callback, nullptr, 0, std::move(callback)});
  return *this;
}

// ------------------------------------------------------------------ runner

Tweens::Tweens(Scene& scene) : scene_(scene) {
  hookId_ = scene_.AddFrameHook(FramePhase::Tweens, [this] { Advance(scene_.time().deltaTime()); });
}

Tweens::~Tweens() {
  scene_.RemoveFrameHook(hookId_);
}

Tween Tweens::Add(std::shared_ptr<Node> node) {
  node->runner = this;
  Tween handle(node);
  (walking_ ? joining_ : running_).push_back(std::move(node));
  return handle;
}

Tween Tweens::Add(std::shared_ptr<Node> node, float duration) {
  node->duration = tween_detail::CheckedDuration(duration);
  return Add(std::move(node));
}

Tween Tweens::Move(Transform& target, Vec3 worldPosition, float duration) {
  auto node = std::make_shared<tween_detail::MoveNode>(target, worldPosition);
  return Add(std::move(node), duration);
}

Tween Tweens::MoveY(Transform& target, float worldY, float duration) {
  auto node = std::make_shared<tween_detail::MoveYNode>(target, worldY);
  return Add(std::move(node), duration);
}

Tween Tweens::LocalRotate(Transform& target, Vec3 localEulerDegrees, float duration) {
  auto node = std::make_shared<tween_detail::LocalRotateNode>(target, localEulerDegrees);
  return Add(std::move(node), duration);
}

Tween Tweens::Path(Transform& target, std::vector<Vec3> worldPoints, float duration, PathType type,
                   int resolution) {
  auto node =
      std::make_shared<tween_detail::PathNode>(target, std::move(worldPoints), type, resolution);
  return Add(std::move(node), duration);
}

Tween Tweens::Float(std::function<float()> getter, std::function<void(float)> setter, float to,
                    float duration) {
  auto node = std::make_shared<tween_detail::FloatNode>(std::move(getter), std::move(setter), to);
  return Add(std::move(node), duration);
}

engine::Sequence Tweens::Sequence() {
  auto node = std::make_shared<SequenceNode>();
  return engine::Sequence(Add(std::move(node)).node_);
}

size_t Tweens::activeCount() const {
  size_t count = 0;
  for (auto* list : {&running_, &joining_}) {
    for (auto& node : *list) count += !node->ended && !node->inSequence;
  }
  return count;
}

void Tweens::Advance(float seconds) {
  if (walking_) return;
  double step = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  walking_ = true;
  // The list does not grow during the walk: new tweens wait in joining_.
  for (size_t i = 0; i < running_.size(); ++i) {
    std::shared_ptr<Node> node = running_[i];  // user code may drop the last other owner
    if (node->ended || node->inSequence || node->paused) continue;
    Step(*node, step);
  }
  walking_ = false;
  std::erase_if(running_, [](const std::shared_ptr<Node>& n) { return n->ended || n->inSequence; });
  for (auto& node : joining_) running_.push_back(std::move(node));
  joining_.clear();
}

void Tweens::CompleteNow(Node& node) {
  Step(node, tween_detail::kForever);
}

void Tweens::Finish(Node& node) {
  node.ended = true;
  if (auto callback = node.onComplete) scene_.Guard("tween OnComplete", callback);
}

Tweens::StepResult Tweens::Step(Node& node, double seconds) {
  if (node.ended) return {false, 0};
  if (node.AnyGone()) {
    tween_detail::Kill(node);
    return {false, 0};
  }
  if (!node.begun) {
    node.begun = true;
    tween_detail::BusyScope busy(node);
    if (!scene_.Guard("tween", [&] { node.Begin(); })) tween_detail::Kill(node);
    if (node.ended) return {false, 0};
  }
  if (node.IsSequence()) return StepSequence(node, seconds);

  node.elapsed += seconds;
  bool finished = node.completeRequested || node.elapsed >= node.duration;
  double leftover = finished ? std::max(0.0, node.elapsed - node.duration) : 0;
  if (finished) node.elapsed = node.duration;
  float p =
      finished ? 1.0f : EaseValue(node.ease, static_cast<float>(node.elapsed / node.duration));
  {
    tween_detail::BusyScope busy(node);
    if (!scene_.Guard("tween", [&] { node.Apply(p); })) tween_detail::Kill(node);
  }
  if (node.ended) return {false, 0};
  if (!finished && node.completeRequested) {
    // Complete() from inside its own setter: write the end now.
    finished = true;
    node.elapsed = node.duration;
    tween_detail::BusyScope busy(node);
    if (!scene_.Guard("tween", [&] { node.Apply(1); })) tween_detail::Kill(node);
    if (node.ended) return {false, 0};
  }
  if (!finished) return {false, 0};
  Finish(node);
  return {true, leftover};
}

Tweens::StepResult Tweens::StepSequence(Node& node, double seconds) {
  auto& seq = static_cast<SequenceNode&>(node);
  tween_detail::BusyScope busy(seq);
  while (true) {
    if (seq.ended) return {false, 0};
    if (seq.completeRequested) seconds = tween_detail::kForever;
    if (seq.current >= seq.steps.size()) break;
    // Callbacks may have destroyed something the remaining steps use.
    if (seq.AnyGone()) {
      tween_detail::Kill(seq);
      return {false, 0};
    }
    // Steps are fixed once the sequence has begun, so this stays valid.
    SequenceNode::Entry& entry = seq.steps[seq.current];
    switch (entry.kind) {
      case SequenceNode::Entry::Kind::Callback: {
        ++seq.current;
        if (auto callback = entry.call) scene_.Guard("tween sequence callback", callback);
        break;
      }
      case SequenceNode::Entry::Kind::Interval: {
        double rest = entry.seconds - seq.stepElapsed;
        if (seconds < rest) {
          seq.stepElapsed += seconds;
          seq.elapsed += seconds;
          return {false, 0};
        }
        seconds -= rest;
        seq.elapsed += rest;
        seq.stepElapsed = 0;
        ++seq.current;
        break;
      }
      case SequenceNode::Entry::Kind::Tween: {
        std::shared_ptr<Node> child = entry.tween;
        StepResult r = Step(*child, seconds);
        if (!r.reachedEnd) {
          if (child->ended) {  // ended quietly: so does the sequence
            tween_detail::Kill(seq);
          }
          return {false, 0};
        }
        seconds = r.leftover;
        ++seq.current;
        break;
      }
    }
  }
  Finish(seq);
  return {true, seconds};
}

}  // namespace engine
