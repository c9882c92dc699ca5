// The view check: whether the player can see the runner at the moments that
// matter, for level designers (lashline --headless --check-view).
//
// It watches the dispatches of a run and, after each frame's camera has
// been placed, measures the character's chest against the main camera:
// hidden when it is outside the picture (a tall phone screen by default),
// behind the camera, behind anything drawn at coverOpacity or more (a
// see-through pane, a piece while the camera's fade is still taking it
// away or bringing it back, a piece with no collider), when such a thing
// reaches in front of the lens (between the camera and its near plane,
// where the picture shows its inside), or when the camera is inside a
// drawn solid or went through one since the last frame. It keeps, per stage and per camera moment,
// the longest run of frames in which the chest was hidden and what hid it; per stage, the frames in
// which the camera was inside a solid; and, during swings, the largest slack of the rope between
// the hand and the first pin (the length along the particles over the straight distance).
//
// Moments, from the dispatches that switch the camera shots:
//   start         from the stage's load until the run starts
//   run start     the first runStartSeconds of the run
//   forward, left and right swings
//                 from the jump shot's switch-on until tailSeconds after
//                 the secondary shots go off
//   slide exit    tailSeconds from the sliding character's leaving the slide
//   finish        from the finish shot's switch-on until the win pop-up
// A loss ends every moment (the camera stops following then).
//
// It lives as long as the app keeps it; build it before the start scene
// wakes, and let it go before the scene.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ioc/ioc.h"
#include "platform/scene/scene.h"

class ViewCheck {
 public:
  struct Settings {
    /// The picture the chest must be in, pixels (its shape is what counts).
    float screenWidth = 1080, screenHeight = 1920;
    /// Longest hidden run a moment may have, frames.
    int hiddenFramesLimit = 2;
    /// Largest rope slack a swing may have (length along over straight).
    float slackLimit = 1.05f;
    /// Frames of a stage the camera may spend inside a drawn solid.
    int cameraInsideLimit = 0;
    /// A drawn thing at this opacity or more hides what is behind it (0..1).
    float coverOpacity = 0.3f;
    /// Seconds of game time a moment is still watched after its shot goes off.
    float tailSeconds = 1.0f;
    /// Seconds of game time the run start is watched.
    float runStartSeconds = 1.5f;
    /// A hand this close to the first pin measures no slack, units.
    float minSlackDistance = 1.0f;
  };

  enum class Moment {
    Start,
    RunStart,
    ForwardSwing,
    LeftSwing,
    RightSwing,
    SlideExit,
    Finish,
    kCount
  };
  static constexpr int kMoments = static_cast<int>(Moment::kCount);
  static const char* MomentName(Moment moment);

  struct MomentFigures {
    bool seen = false;
    int longestHiddenFrames = 0;
    std::string longestHiddenWhy;  // what hid it at the start of that run
    float largestSlack = 0;        // swings only; 0 when never measured
  };
  struct StageFigures {
    int stage = 0;              // 1 for the first stage of the run
    std::string levelTemplate;  // "Level_1F"
    std::array<MomentFigures, kMoments> moments;
    int cameraInsideFrames = 0;   // from the stage's load to its result
    std::string cameraInsideWhy;  // the first solid it was in
  };

  explicit ViewCheck(engine::Scene& scene) : ViewCheck(scene, Settings()) {}
  ViewCheck(engine::Scene& scene, Settings settings);
  ~ViewCheck();
  ViewCheck(const ViewCheck&) = delete;
  ViewCheck& operator=(const ViewCheck&) = delete;

  /// Ends the stage being watched (its figures join stages()); the next
  /// stage's load does it too.
  void Flush();
  const std::vector<StageFigures>& stages() const { return stages_; }
  /// Every moment of every stage within the limits.
  bool passed() const;
  /// Whether one moment's figures are within the limits.
  bool WithinLimits(Moment moment, const MomentFigures& figures) const;
  /// Whether a stage's figures are all within the limits.
  bool WithinLimits(const StageFigures& stage) const;
  /// One line per moment seen: "stage 1  Level_1F  start  hidden 0 frames  ok",
  /// with what hid the runner ("behind Beam (SlideTunnel1)", "Beam
  /// (SlideTunnel1) at the lens", "camera inside Mesh (Gate)", "out of the
  /// picture") after a count above 0 and the slack after a swing's count;
  /// then "stage 1  Level_1F  camera inside a solid 0 frames  ok".
  std::vector<std::string> Describe(const StageFigures& stage) const;

  /// Called with each stage's figures as it ends.
  std::function<void(const StageFigures&)> onStage;

  /// After the camera brain (LateUpdate), before drawing.
  static constexpr int kHookOrder = -100;

 private:
  struct Watch {
    bool open = false;
    std::optional<double> closesAt;  // game time; none: open until told
    int run = 0;                     // hidden frames in a row now
    std::string why;                 // what hid it when the run began
  };

  void Observe(const engine::ioc::EventRecord& record);
  void Open(Moment moment, std::optional<double> closesAt);
  void CloseLater(Moment moment);
  void CloseAll();
  void Measure();
  struct Sight {
    bool hidden = false;
    std::string why;
    bool cameraInside = false;
    std::string inside;  // the solid holding the camera
  };
  Sight Look(engine::GameObject& character) const;
  std::optional<float> RopeSlack(engine::GameObject& character) const;
  engine::GameObject* FindCharacter();

  engine::Scene& scene_;
  Settings settings_;
  int observerId_ = 0;
  int hookId_ = 0;
  bool watching_ = false;
  bool playing_ = false;                 // from the stage's load to its result
  std::optional<engine::Vec3> lastEye_;  // the camera's position at the last measure
  bool sliding_ = false;
  StageFigures current_;
  std::array<Watch, kMoments> watches_{};
  engine::Ref<engine::GameObject> character_;
  std::vector<StageFigures> stages_;
};
