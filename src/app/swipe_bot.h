// The bot: plays the game through the same touches a player makes.
//
// It never calls the character. Once per frame, before the platform's
// touches are polled, it looks at the player's character and the course
// volumes around it and, when no swipe of its own is still on the screen,
// queues a quick scripted swipe on engine::Input:
//   - up, while the character is standing (the first swipe up starts the run);
//   - the direction a whip-start volume asks for (up, left or right), while
//     the running character is inside that volume;
//   - down, when the running character is within slideLeadSeconds of a
//     slide tunnel's volume, or already inside it.
// A swipe the character could not act on (it was still busy with a missed
// whip, say) is simply made again while the reason for it holds. A
// whip-start volume whose whip hit is not swiped for again.
//
// The bot finds the player by its PlayerControllerView; a new stage (a new
// controller) is picked up by itself. It lives as long as the app keeps it
// and must go before the scene.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

class CharacterView;
class PlayerControllerView;
class SlideTriggerView;
class WhipStartTriggerView;

class SwipeBot {
 public:
  struct Settings {
    /// How far ahead of a slide volume the slide starts, seconds of game
    /// time at the character's speed. Shorter than any sensible slide.
    float slideLeadSeconds = 0.25f;
  };

  explicit SwipeBot(engine::Scene& scene) : SwipeBot(scene, Settings()) {}
  SwipeBot(engine::Scene& scene, Settings settings);
  ~SwipeBot();
  SwipeBot(const SwipeBot&) = delete;
  SwipeBot& operator=(const SwipeBot&) = delete;

  /// Swipes queued so far.
  int swipes() const { return swipes_; }

  /// Runs before the touch poll (engine::Input::kPollOrder), so a swipe
  /// decided now lands this frame.
  static constexpr int kHookOrder = engine::Input::kPollOrder - 10;

 private:
  struct WhipVolume {
    engine::Ref<WhipStartTriggerView> view;
    engine::Ref<engine::Collider> collider;
    bool hit = false;  // its whip hit: nothing more to do there
  };
  struct SlideVolume {
    engine::Ref<engine::Collider> collider;
  };

  void Step();
  bool FindPlayer();
  void CollectVolumes(engine::Transform& node);
  void Swipe(engine::SwipeDirection direction);
  bool Inside(const engine::Collider& volume, const engine::Collider& body) const;
  bool SlideAhead(const engine::Collider& volume, const CharacterView& character) const;

  engine::Scene& scene_;
  Settings settings_;
  engine::Input& input_;
  int hookId_ = 0;
  engine::Ref<PlayerControllerView> player_;
  std::vector<WhipVolume> whips_;
  std::vector<SlideVolume> slides_;
  int lastWhip_ = -1;       // the whip volume the last swipe was for, or -1
  int64_t freeAtPoll_ = 0;  // the poll from which no swipe of ours is on the screen
  int swipes_ = 0;
};
