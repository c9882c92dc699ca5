// Playing a controller: state times, transitions, cross-fades, pose, events.
//
// Each playing state keeps its clip time unwrapped (double, so a state that
// loops for minutes keeps its precision) together with the time it had
// before this frame's advance. Events and exit times are both decided on
// that interval: a point is passed when previous < point <= time, and the
// first advance of a state also counts its start (previous <= point), so an
// event at clip time 0 fires when the state begins. Looping states test the
// point once per loop the interval touches.
//
// Events are collected while the states advance and called only after the
// pose is written, from a local list: an event may set triggers, change
// speed, swap the controller or deactivate the object, and none of that can
// disturb the list being called. The controller is held by a local
// shared pointer for the whole evaluation and each collected event holds its
// clip, so what the list points into outlives a SetController made by an
// event.
//
// Clips named by path are loaded when their state is first entered; the
// bone table grows with them. A bone joins the table with the pose it has
// then as its rest pose: until a clip naming it is loaded nothing has
// written it, so that is the pose it had when the controller was bound.
#include <algorithm>
#include <cmath>

#include "platform/animation/animation.h"

namespace engine {
namespace {
const std::string kNoState;
}  // namespace

// ------------------------------------------------------------------ setup

void Animator::SetController(AssetPtr<AnimatorController> controller) {
  controller_ = std::move(controller);
  bound_ = false;
  bones_.clear();
  clips_.clear();
  reportedTriggers_.clear();
  reportedReceivers_.clear();
  Restart();
  if (controller_ && awake_) Bind();
}

void Animator::Restart() {
  triggers_.assign(controller_ ? controller_->triggers.size() : 0, false);
  current_ = Playing{};
  next_ = Playing{};
  if (controller_) current_.state = controller_->defaultState;
  blending_ = false;
  blendElapsed_ = 0;
  blendDuration_ = 0;
}

void Animator::Awake() {
  awake_ = true;
  if (controller_ && !bound_) Bind();
}

void Animator::OnEnable() {
  if (!listed_) {
    scene().Module<Animators>().Add(*this);
    listed_ = true;
  }
}

void Animator::Bind() {
  bones_.clear();
  clips_.assign(controller_->states.size(), StateClip{});
  bound_ = true;
  LoadClip(current_.state);
}

void Animator::LoadClip(int state) {
  StateClip& slot = clips_[state];
  if (slot.status != StateClip::Status::Unread) return;
  const AnimatorState& s = controller_->states[state];
  slot.clip = s.clip;
  if (!slot.clip && !s.clipPath.empty()) {
    lastClipReadFrame_ = scene().time().frameCount();
    Resources* resources = scene().FindModule<Resources>();
    if (resources) slot.clip = resources->LoadAsset<AnimationClip>(s.clipPath);
    if (!slot.clip) {
      slot.status = StateClip::Status::Failed;
      // A file that is there but malformed was reported by the loader.
      if (!resources || !resources->Exists(s.clipPath)) {
        scene().log().Error(Describe() + ": no clip '" + s.clipPath + "' for state '" + s.name +
                            "' of controller '" + controller_->name + "'; the pose holds");
      }
      return;
    }
  }
  slot.status = StateClip::Status::Ready;
  if (!slot.clip) return;
  slot.boneSlots.reserve(slot.clip->bones.size());
  for (const BoneCurves& curves : slot.clip->bones)
    slot.boneSlots.push_back(BoneSlot(curves, *slot.clip));
  poseA_.resize(bones_.size());
  poseB_.resize(bones_.size());
}

void Animator::ReadAheadOneClip() {
  if (!controller_ || !bound_ || lastClipReadFrame_ == scene().time().frameCount()) return;
  for (size_t state = 0; state < clips_.size(); ++state) {
    if (clips_[state].status != StateClip::Status::Unread) continue;
    LoadClip(static_cast<int>(state));
    // An empty or inline state costs no read: go on to one that does.
    if (lastClipReadFrame_ == scene().time().frameCount()) return;
  }
}

int Animator::clipsLoaded() const {
  return static_cast<int>(std::count_if(clips_.begin(), clips_.end(), [](const StateClip& c) {
    return c.status != StateClip::Status::Unread;
  }));
}

int Animator::BoneSlot(const BoneCurves& curves, const AnimationClip& clip) {
  for (size_t b = 0; b < bones_.size(); ++b) {
    if (bones_[b].path == curves.path) {
      bones_[b].channels |= curves.channels();
      return static_cast<int>(b);
    }
  }
  BoundBone& bound = bones_.emplace_back();
  bound.path = curves.path;
  bound.channels = curves.channels();
  Transform* bone = transform().Find(curves.path);
  if (!bone) {
    scene().log().Error(Describe() + ": no bone '" + curves.path + "' for clip '" + clip.name +
                        "' of controller '" + controller_->name + "'; its curves are skipped");
  } else {
    bound.transform = bone;
    bound.rest = {bone->localPosition(), bone->localRotation(), bone->localScale()};
  }
  return static_cast<int>(bones_.size() - 1);
}

double Animator::StateLength(int state) const {
  const AnimationClip* clip = clips_[state].clip.get();
  return clip ? clip->duration : 1.0;
}

std::string Animator::Describe() const {
  return "Animator on '" + gameObject().name() + "'";
}

void Animator::ReportOnce(std::vector<std::string>& reported, const std::string& key,
                          const std::string& line) {
  if (std::find(reported.begin(), reported.end(), key) != reported.end()) return;
  reported.push_back(key);
  scene().log().Error(line);
}

// ------------------------------------------------------------------ parameters

void Animator::SetTrigger(std::string_view name) {
  int index = controller_ ? controller_->FindTrigger(name) : -1;
  if (index < 0) {
    std::string key(name);
    ReportOnce(reportedTriggers_, key,
               Describe() + (controller_ ? ": controller '" + controller_->name +
                                               "' has no trigger '" + key + "'"
                                         : ": no controller for trigger '" + key + "'"));
    return;
  }
  triggers_[index] = true;
}

void Animator::ResetTrigger(std::string_view name) {
  int index = controller_ ? controller_->FindTrigger(name) : -1;
  if (index >= 0) triggers_[index] = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  int index = controller_ ? controller_->FindTrigger(name) : -1;
  return index >= 0 && triggers_[index];
}

void Animator::SetSpeed(float speed) {
  speed_ = std::isfinite(speed) && speed > 0 ? speed : 0;
}

const std::string& Animator::currentStateName() const {
  return controller_ && current_.state >= 0 ? controller_->states[current_.state].name : kNoState;
}

const std::string& Animator::nextStateName() const {
  return controller_ && blending_ ? controller_->states[next_.state].name : kNoState;
}

float Animator::normalizedTime() const {
  if (!controller_ || current_.state < 0) return 0;
  if (!bound_) return static_cast<float>(current_.time);  // no clip loaded yet
  return static_cast<float>(current_.time / StateLength(current_.state));
}

// ------------------------------------------------------------------ evaluation

void Animator::Advance(float seconds) {
  if (!controller_ || !bound_) return;
  AssetPtr<AnimatorController> hold = controller_;
  float animatorSeconds = seconds > 0 ? seconds * speed_ : 0;  // also catches NaN

  fired_.clear();
  AdvancePlaying(current_, animatorSeconds);
  CollectEvents(current_);
  if (blending_) {
    AdvancePlaying(next_, animatorSeconds);
    CollectEvents(next_);
    blendElapsed_ += animatorSeconds;
    if (blendElapsed_ >= blendDuration_) {
      current_ = next_;
      blending_ = false;
    }
  }
  if (!blending_) TakeTransition();
  WritePose();
  FireEvents();
}

void Animator::AdvancePlaying(Playing& playing, float animatorSeconds) {
  const AnimatorState& state = controller_->states[playing.state];
  playing.startIncluded = playing.fresh;
  playing.fresh = false;
  playing.previous = playing.time;
  playing.time += static_cast<double>(animatorSeconds) * state.speed;
}

void Animator::CollectEvents(const Playing& playing) {
  const AnimatorState& state = controller_->states[playing.state];
  const AssetPtr<AnimationClip>& held = clips_[playing.state].clip;
  if (!held || held->events.empty()) return;
  const AnimationClip& clip = *held;
  double t0 = playing.previous, t1 = playing.time;
  auto passed = [&](double point) {
    return (playing.startIncluded ? point >= t0 : point > t0) && point <= t1;
  };
  if (!state.loop) {
    for (const AnimationEvent& e : clip.events) {
      if (passed(e.time)) fired_.push_back({&e, held});
    }
    return;
  }
  double length = clip.duration;
  // One loop early as well: an event at the very end of loop k sits at the
  // start of loop k + 1, where rounding may put t0 just below it.
  double firstLoop = std::floor(t0 / length) - 1;
  double lastLoop = std::floor(t1 / length);
  firstLoop = std::max({firstLoop, 0.0, lastLoop - (kMaxEventLoopsPerFrame - 1)});
  // Counted, not stepped: past 2^53 loops, loop + 1 == loop, and a state sped
  // up that far would never leave the frame.
  const int loops = static_cast<int>(lastLoop - firstLoop);
  for (int i = 0; i <= loops; ++i) {
    double base = (firstLoop + i) * length;
    for (const AnimationEvent& e : clip.events) {
      if (passed(base + e.time)) fired_.push_back({&e, held});
    }
  }
}

bool Animator::ExitTimeReached(const Playing& playing, float exitTime) const {
  const AnimatorState& state = controller_->states[playing.state];
  double length = StateLength(playing.state);
  double to = playing.time / length;
  if (!state.loop) return to >= exitTime;
  // The first exitTime + k (k a whole number >= 0) after the previous time.
  double from = playing.previous / length;
  double k = playing.startIncluded ? std::ceil(from - exitTime) : std::floor(from - exitTime) + 1;
  if (k < 0) k = 0;
  return exitTime + k <= to;
}

void Animator::TakeTransition() {
  const AnimatorController& c = *controller_;
  auto take = [&](int index) {
    const AnimatorTransition& t = c.transitions[index];
    if (t.from == AnimatorTransition::kAnyState && t.to == current_.state &&
        !t.canTransitionToSelf) {
      return false;
    }
    if (t.trigger >= 0 && !triggers_[t.trigger]) return false;
    if (t.exitTime && !ExitTimeReached(current_, *t.exitTime)) return false;
    if (t.trigger >= 0) triggers_[t.trigger] = false;
    LoadClip(t.to);
    Playing incoming;
    incoming.state = t.to;
    if (t.duration > 0) {
      next_ = incoming;
      blending_ = true;
      blendElapsed_ = 0;
      blendDuration_ = t.duration;
    } else {
      current_ = incoming;
    }
    return true;
  };
  for (int index : c.anyStateTransitions) {
    if (take(index)) return;
  }
  for (int index : c.stateTransitions[current_.state]) {
    if (take(index)) return;
  }
}

void Animator::SamplePose(const Playing& playing, std::vector<BonePose>& pose) const {
  const StateClip& loaded = clips_[playing.state];
  if (loaded.status == StateClip::Status::Failed) {
    for (size_t i = 0; i < bones_.size(); ++i) {
      const Transform* bone = bones_[i].transform.Get();
      pose[i] = bone ? BonePose{bone->localPosition(), bone->localRotation(), bone->localScale()}
                     : bones_[i].rest;
    }
    return;
  }
  for (size_t i = 0; i < bones_.size(); ++i) pose[i] = bones_[i].rest;
  if (!loaded.clip) return;
  const AnimatorState& state = controller_->states[playing.state];
  double length = loaded.clip->duration;
  float time = static_cast<float>(state.loop ? std::fmod(playing.time, length)
                                             : std::min(playing.time, length));
  const std::vector<BoneCurves>& curves = loaded.clip->bones;
  for (size_t j = 0; j < curves.size(); ++j) {
    int slot = loaded.boneSlots[j];
    if (bones_[slot].transform.wasSet()) curves[j].Sample(time, pose[slot]);
  }
}

void Animator::WritePose() {
  SamplePose(current_, poseA_);
  if (blending_) {
    SamplePose(next_, poseB_);
    float w = std::clamp(blendElapsed_ / blendDuration_, 0.0f, 1.0f);
    for (size_t i = 0; i < poseA_.size(); ++i) {
      poseA_[i].position = glm::mix(poseA_[i].position, poseB_[i].position, w);
      poseA_[i].rotation = SlerpShortest(poseA_[i].rotation, poseB_[i].rotation, w);
      poseA_[i].scale = glm::mix(poseA_[i].scale, poseB_[i].scale, w);
    }
  }
  for (size_t i = 0; i < bones_.size(); ++i) {
    Transform* bone = bones_[i].transform.Get();
    if (!bone) continue;
    uint8_t channels = bones_[i].channels;
    if (channels & kPositionChannel) bone->SetLocalPosition(poseA_[i].position);
    if (channels & kRotationChannel) bone->SetLocalRotation(poseA_[i].rotation);
    if (channels & kScaleChannel) bone->SetLocalScale(poseA_[i].scale);
  }
}

void Animator::FireEvents() {
  if (fired_.empty()) return;
  std::vector<FiredEvent> events;
  events.swap(fired_);
  const TypeRegistry* types = scene().FindModule<TypeRegistry>();
  for (const FiredEvent& fired : events) {
    if (!isActiveAndEnabled()) break;
    const std::string& function = fired.event->function;
    int reached = 0;
    bool ran = scene().Guard("animation event '" + function + "'", [&] {
      reached = types ? types->SendMessage(gameObject(), function) : 0;
    });
    if (Animators* runner = scene().FindModule<Animators>(); runner && ran)
      runner->NotifyEvent(*this, function);
    if (ran && reached == 0) {
      ReportOnce(reportedReceivers_, function,
                 Describe() + ": event '" + function + "' of clip '" + fired.clip->name +
                     "' reached no component");
    }
  }
  events.clear();
  if (fired_.empty()) fired_.swap(events);  // keep the capacity for the next frame
}

// ------------------------------------------------------------------ runner

int Animators::AddEventObserver(EventObserver observer) {
  const int id = nextObserverId_++;
  eventObservers_.emplace_back(id, std::move(observer));
  return id;
}

void Animators::RemoveEventObserver(int id) {
  std::erase_if(eventObservers_, [id](const auto& entry) { return entry.first == id; });
}

void Animators::NotifyEvent(Animator& animator, const std::string& function) {
  const size_t count = eventObservers_.size();
  for (size_t i = 0; i < count && i < eventObservers_.size(); ++i) {
    EventObserver observer = eventObservers_[i].second;
    if (observer) observer(animator, function);
  }
}

Animators::Animators(Scene& scene) : scene_(scene) {
  hookId_ = scene_.AddFrameHook(FramePhase::Animation, [this] { AdvanceAll(); });
}

Animators::~Animators() {
  scene_.RemoveFrameHook(hookId_);
}

void Animators::Add(Animator& animator) {
  animators_.emplace_back(animator);
}

void Animators::AdvanceAll() {
  float seconds = scene_.time().deltaTime();
  size_t count = animators_.size();  // animators enabled meanwhile start next frame
  for (size_t i = 0; i < count; ++i) {
    Animator* animator = animators_[i].Get();
    if (!animator) continue;
    if (!animator->isActiveAndEnabled()) {
      animator->listed_ = false;  // OnEnable lists it again
      animators_[i] = nullptr;
      continue;
    }
    scene_.Guard("animator", [&] {
      animator->Advance(seconds);
      // The first frame reads only what it shows; the rest comes a clip a frame.
      if (scene_.time().frameCount() >= 2 && animator->isActiveAndEnabled())
        animator->ReadAheadOneClip();
    });
  }
  std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
}

}  // namespace engine
