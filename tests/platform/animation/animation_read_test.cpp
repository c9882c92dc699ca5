/*
 * Tests the reading of clip and controller documents and the sampling of bone curves, without a
 * scene or an animator. The documents are JSON text in the tests; controllers go through
 * MemoryAssets, which stands in for the resource loader, and clips can also be read directly. Good
 * documents are checked field by field. Bad ones are checked by the text of the ReadError, which
 * has to lead its reader to the file and the place in it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "animation_fixture.h"

namespace engine::testing {
namespace {

using ::testing::HasSubstr;

// ------------------------------------------------------------------ sampling

TEST(BoneCurvesTest, SamplesBetweenKeysAndHoldsOutsideThem) {
  BoneCurves curves;
  // The segment runs from x = 0 at time 1 to x = 8 at time 3. Time 1.5 is a quarter of it: 2 when
  // linear, and when smooth 3 * 0.25^2 - 2 * 0.25^3 = 0.15625 of 8, which is 1.25. Half way, at
  // time 2, both kinds would give 4.
  curves.position = {{1, Vec3(0)}, {3, Vec3(8, 0, 0)}};
  const struct {
    Interpolation interpolation;
    float time;
    float x;
  } cases[] = {
      {Interpolation::Linear, 0, 0},     // before the first key
      {Interpolation::Linear, 1.5f, 2},  // a quarter of the segment
      {Interpolation::Linear, 3, 8},
      {Interpolation::Linear, 5, 8},                // after the last key
      {Interpolation::Smooth, 1.5f, 8 * 0.15625f},  // smoothstep(0.25)
      {Interpolation::Smooth, 2, 4},
  };
  for (auto& c : cases) {
    curves.interpolation = c.interpolation;
    BonePose pose;
    // A marker: Sample writes only the channels that have keys, so this has to come back
    // unchanged.
    pose.scale = Vec3(5);
    curves.Sample(c.time, pose);
    EXPECT_NEAR(pose.position.x, c.x, 1e-5f) << "at " << c.time;
    EXPECT_EQ(pose.scale, Vec3(5)) << "a channel without keys is left alone";
  }
}

TEST(BoneCurvesTest, RotationKeysInterpolateAsQuaternionsTheShortWay) {
  // From 350 to 10 degrees is 20 degrees through 0. Interpolating the plain numbers would pass
  // through 180 instead.
  AnimationClip clip = ReadAnimationClip(Json::parse(R"({"duration": 2, "bones": {
      "Arm": {"rotation": [[0, [0, 350, 0]], [1, [0, 10, 0]], [2, [90, 10, 0]]]}}})"),
                                         {"Animations/Turn", ""});
  BonePose pose;
  clip.bones[0].Sample(0.5f, pose);
  EXPECT_NEAR(AngleBetween(pose.rotation, Identity()), 0, 0.01f);  // through 0, not 180
  clip.bones[0].Sample(1.5f, pose);
  // The last two keys share the yaw of 10, so the way between them is a turn about one axis, and
  // half of 90 is 45.
  EXPECT_NEAR(AngleBetween(pose.rotation, Euler(45, 10, 0)), 0, 0.01f);
}

// ------------------------------------------------------------------ documents

TEST(AnimationReadTest, ReadsAControllerWithInlineAndSharedClips) {
  MemoryAssets assets;
  // "smooth" at the top holds for the whole clip, except for bones that name their own
  // interpolation, as Hips/Spine does.
  assets.documents["Animations/Run"] = Json::parse(R"({"duration": 0.6, "interpolation": "smooth",
      "bones": {"Hips": {"position": [[0, [0, 1, 0]]]},
                "Hips/Spine": {"interpolation": "linear", "rotation": [[0, [0, 0, 0]]]}}})");
  AssetPtr<AnimatorController> c = assets.Controller(R"({
    "triggers": ["Run", "Whip"],
    "defaultState": "Run",
    "states": [
      {"name": "Idle"},
      {"name": "Run", "clip": "Animations/Run", "loop": true, "speed": 1.5},
      {"name": "Whip", "clip": {"duration": 0.8,
         "bones": {"Hips/Spine": {"scale": [[0, [1, 1, 1]]]}, "Hips/Spine/ArmR": {"position": [[0, [0, 0, 0]]]}},
         "events": [{"time": 0.8, "function": "WhipEnd"}, {"time": 0.35, "function": "OnWhip"}]}}],
    "transitions": [
      {"from": "Run", "to": "Whip", "trigger": "Whip"},
      {"from": "Whip", "to": "Run", "exitTime": 1, "duration": 0.15},
      {"from": "*", "to": "Run", "trigger": "Run", "duration": 0, "canTransitionToSelf": true}]})",
                                                     "Animations/Character");

  // States are referred to by their index in the document, and "Run" is the second.
  EXPECT_EQ(c->defaultState, 1);
  const AnimatorState& run = c->states[1];
  EXPECT_EQ(run.clipPath, "Animations/Run");
  EXPECT_EQ(run.clip, nullptr) << "a shared clip is loaded by the animator that plays it";
  EXPECT_TRUE(run.loop);
  EXPECT_EQ(run.speed, 1.5f);
  // Read separately here, because the controller kept only the path of the shared clip.
  AnimationClip runClip =
      ReadAnimationClip(assets.documents["Animations/Run"], {"Animations/Run.json", ""});
  // A clip from a file is named by its resource path, without the .json ending.
  EXPECT_EQ(runClip.name, "Animations/Run");
  EXPECT_EQ(runClip.bones[0].interpolation, Interpolation::Smooth);
  EXPECT_EQ(runClip.bones[1].interpolation, Interpolation::Linear);
  // A state without a clip is allowed and counts as empty.
  EXPECT_TRUE(c->states[0].empty());

  // An inline clip is read together with its controller. Having no file of its own, it is named by
  // the controller's path, a '#' and the state's name.
  const AnimationClip& whip = *c->states[2].clip;
  EXPECT_EQ(whip.name, "Animations/Character#Whip");
  ASSERT_EQ(whip.events.size(), 2u);
  EXPECT_EQ(whip.events[0].function, "OnWhip");  // sorted by time
  EXPECT_EQ(whip.events[1].function, "WhipEnd");

  ASSERT_EQ(c->transitions.size(), 3u);
  EXPECT_EQ(c->transitions[0].duration, 0.1f);  // the default fade
  // Exit time is a fraction of the clip, so 1 is its end.
  EXPECT_EQ(c->transitions[1].exitTime, 1.0f);
  // Both lists hold indices into `transitions`. The one from "*" is number 2 and belongs to no
  // single state; number 0 leaves Run, which is state 1.
  EXPECT_EQ(c->anyStateTransitions, (std::vector<int>{2}));
  EXPECT_EQ(c->stateTransitions[1], (std::vector<int>{0}));
}

TEST(AnimationReadTest, MalformedDocumentsNameTheFileAndThePlace) {
  // Places are JSON pointers: array elements by number, and a slash inside a key written as ~1, so
  // the bone Hips/Spine appears as Hips~1Spine. A wrong value or an unknown key is named itself,
  // while a missing key is reported at the object that lacks it.
  const struct {
    const char* document;
    const char* message;  // the whole message holds this
  } cases[] = {
      {R"([1, 2])", "Animations/Bad: expected a controller object"},
      {R"({"states": []})", "Animations/Bad at /states: expected a non-empty array"},
      {R"({"states": [{"name": "A", "lop": true}]})",
       "Animations/Bad at /states/0/lop: unknown key 'lop'"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})",
       "at /states/1/name: state 'A' is declared twice"},
      {R"({"states": [{"name": "A", "speed": -1}]})", "at /states/0/speed: must be at least 0"},
      {R"({"states": [{"name": "A", "speed": 1e30}]})",
       "at /states/0/speed: must be at least 0 and at most 1000, found 1e+30"},
      {R"({"states": [{"name": "A", "clip": 3}]})",
       "at /states/0/clip: expected a clip's resource path"},
      {R"({"states": [{"name": "A", "clip": ""}]})",
       "at /states/0/clip: expected a clip's resource path, found an empty string"},
      {R"({"states": [{"name": "A"}], "defaultState": "B"})",
       "at /defaultState: no state named 'B'"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "C", "trigger": "T"}]})",
       "at /transitions/0/to: no state named 'C'"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "trigger": "T"}]})",
       "at /transitions/0/trigger: trigger 'T' is not declared"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
       "at /transitions/0: a transition needs a \"trigger\" or an \"exitTime\""},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "*", "to": "A", "exitTime": 1}]})",
       "at /transitions/0/exitTime: a transition from any state"},
      // Inline clips report the place inside the controller.
      {R"({"states": [{"name": "A", "clip": {"bones": {}}}]})",
       "at /states/0/clip: a clip needs a \"duration\""},
      {R"({"states": [{"name": "A", "clip": {"duration": 0}}]})",
       "at /states/0/clip/duration: a clip lasts at least"},
      {R"({"states": [{"name": "A", "clip": {"duration": 1, "interpolation": "cubic"}}]})",
       "at /states/0/clip/interpolation: expected \"linear\" or \"smooth\", found 'cubic'"},
      {R"({"states": [{"name": "A", "clip": {"duration": 1, "bones": {"Hips/Spine": {
           "position": [[0.5, [0, 0, 0]], [0.2, [1, 0, 0]]]}}}}]})",
       "at /states/0/clip/bones/Hips~1Spine/position/1/0: keys must be in increasing time order"},
      {R"({"states": [{"name": "A", "clip": {"duration": 1, "bones": {"Hips": {
           "rotation": [[0, [0, 0]]]}}}}]})",
       "at /states/0/clip/bones/Hips/rotation/0/1: expected [x, y, z]"},
      {R"({"states": [{"name": "A", "clip": {"duration": 1, "bones": {"Hips": {
           "scale": [[2, [1, 1, 1]]]}}}}]})",
       "at /states/0/clip/bones/Hips/scale/0/0: key time 2.000000 is outside the clip"},
      {R"({"states": [{"name": "A", "clip": {"duration": 1, "bones": {"Hips": {}}}}]})",
       "at /states/0/clip/bones/Hips: a bone needs"},
      {R"({"states": [{"name": "A", "clip": {"duration": 1, "events": [{"time": 1.5, "function": "OnWhip"}]}}]})",
       "at /states/0/clip/events/0/time: event time 1.500000 is outside the clip"},
      {R"({"states": [{"name": "A", "clip": {"duration": 1, "events": [{"time": 0.5}]}}]})",
       "at /states/0/clip/events/0: an event needs a \"time\" and a \"function\""},
  };
  for (auto& c : cases) {
    // Holds no documents, so an error can come only from the controller text of this case.
    MemoryAssets assets;
    try {
      assets.Controller(c.document, "Animations/Bad");
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.document;
    } catch (const ReadError& e) {
      // Compares a part of the message, so an entry needs to give only what matters to it. An
      // exception of another type is not caught here and fails the test.
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.document;
    }
  }
}

}  // namespace
}  // namespace engine::testing
