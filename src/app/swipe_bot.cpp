// The bot decides from what a player sees: where the character is, what it
// is doing, and the course volumes ahead. Whip-start volumes are matched by
// the overlap of their collider with the character's capsule (world boxes;
// the courses are built from axis-aligned pieces), slide volumes by the
// distance from the character's centre to the volume along its run.
//
// One swipe at a time: the swipe service recognises one swipe per touch and
// resets only when a finger lifts, so a second scripted finger landing
// before the first has lifted would swipe nothing. A scripted swipe takes
// Input::SwipeFrames() polls from landing to lifting: the swipe is a flick
// of fixed real length (ScriptedSwipe), so fewer frames when they are long.
#include "app/swipe_bot.h"

#include <algorithm>

#include "character/character_view.h"
#include "character/course/slide_trigger_view.h"
#include "character/course/whip_start_trigger_view.h"
#include "character/e_character_state.h"
#include "character/e_rope_wrap_direction.h"
#include "input/player_controller_view.h"

SwipeBot::SwipeBot(engine::Scene& scene, Settings settings)
    : scene_(scene), settings_(settings), input_(scene.Module<engine::Input>()) {
  hookId_ = scene.AddFrameHook(
      engine::FramePhase::Input, [this] { Step(); }, kHookOrder);
}

SwipeBot::~SwipeBot() {
  scene_.RemoveFrameHook(hookId_);
}

void SwipeBot::Step() {
  if (input_.pollCount() < freeAtPoll_) return;  // our last swipe is still on the screen
  if (!FindPlayer()) return;
  CharacterView* character = player_->GetComponent<CharacterView>();
  if (!character) return;

  if (lastWhip_ >= 0 && character->CharacterState() == ECharacterState::Jump) {
    whips_[static_cast<size_t>(lastWhip_)].hit = true;
  }
  lastWhip_ = -1;

  switch (character->CharacterState()) {
    case ECharacterState::Idle:
      Swipe(engine::SwipeDirection::Up);  // starts the run
      return;
    case ECharacterState::Run:
      break;
    default:
      return;  // busy (jumping, a missed whip, sliding) or done (dead, dancing)
  }

  const engine::Collider* body = character->capsuleCollider.Get();
  if (!body) return;
  for (size_t i = 0; i < whips_.size(); ++i) {
    WhipVolume& whip = whips_[i];
    const WhipStartTriggerView* view = whip.view.Get();
    const engine::Collider* volume = whip.collider.Get();
    if (whip.hit || !view || !volume || !volume->isActiveAndEnabled()) continue;
    if (!Inside(*volume, *body)) continue;
    switch (view->ropeWrapDirection) {
      case ERopeWrapDirection::Up:
        Swipe(engine::SwipeDirection::Up);
        break;
      case ERopeWrapDirection::Left:
        Swipe(engine::SwipeDirection::Left);
        break;
      case ERopeWrapDirection::Right:
        Swipe(engine::SwipeDirection::Right);
        break;
      default:
        continue;  // a direction no swipe whips in
    }
    lastWhip_ = static_cast<int>(i);
    return;
  }
  for (const SlideVolume& slide : slides_) {
    const engine::Collider* volume = slide.collider.Get();
    if (!volume || !volume->isActiveAndEnabled()) continue;
    if (Inside(*volume, *body) || SlideAhead(*volume, *character)) {
      Swipe(engine::SwipeDirection::Down);
      return;
    }
  }
}

bool SwipeBot::FindPlayer() {
  if (PlayerControllerView* player = player_.Get();
      player && player->gameObject().activeInHierarchy() && !player->gameObject().isDestroying()) {
    return true;
  }
  player_.Reset();
  whips_.clear();
  slides_.clear();
  lastWhip_ = -1;
  scene_.ForEachObject([this](engine::GameObject& object) {
    if (player_ || !object.activeInHierarchy() || object.isDestroying()) return;
    if (auto* controller = object.GetComponent<PlayerControllerView>()) player_ = controller;
  });
  if (!player_) return false;
  // The course is the character's stage: everything under the world it stands in.
  CollectVolumes(player_->transform().root());
  return true;
}

void SwipeBot::CollectVolumes(engine::Transform& node) {
  engine::GameObject& object = node.gameObject();
  if (auto* whip = object.GetComponent<WhipStartTriggerView>()) {
    whips_.push_back({whip, object.GetComponent<engine::Collider>(), false});
  }
  if (object.GetComponent<SlideTriggerView>()) {
    slides_.push_back({object.GetComponent<engine::Collider>()});
  }
  for (engine::Transform* child : node.children()) CollectVolumes(*child);
}

void SwipeBot::Swipe(engine::SwipeDirection direction) {
  input_.QueueSwipe(0, direction);
  freeAtPoll_ = input_.pollCount() + input_.SwipeFrames();
  ++swipes_;
}

bool SwipeBot::Inside(const engine::Collider& volume, const engine::Collider& body) const {
  return volume.bounds().Intersects(body.bounds());
}

bool SwipeBot::SlideAhead(const engine::Collider& volume, const CharacterView& character) const {
  const engine::Rigidbody* rb = character.RB();
  const engine::Vec3 velocity = rb ? rb->velocity() : engine::Vec3(0);
  const float speed = glm::length(velocity);
  if (speed <= 0) return false;
  const engine::Vec3 centre = character.capsuleCollider->bounds().center();
  const engine::ShapeDistance gap = volume.Distance(centre);
  if (gap.distance > speed * settings_.slideLeadSeconds) return false;
  return glm::dot(gap.point - centre, velocity) > 0;  // ahead, not behind
}
