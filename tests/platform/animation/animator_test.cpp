/*
 * Drives an animator through its controller and checks what comes out: which events fire and when,
 * which state is current, how the bones are posed and when clips are read. Many tests set an
 * inline controller with Play, then move on by whole scene frames or by calling Advance with an
 * exact step. A step takes at most one transition, so Advance(0) takes a waiting one without
 * moving time. The later tests read prefab, controller and clips from a scratch folder, where the
 * moment a file is read matters too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "animation_fixture.h"
#include "support/scratch_dir.h"

namespace engine::testing {
namespace {

using ::testing::HasSubstr;

// Not exact in binary, so tests that count frames allow for rounding; those that need exact times
// call Advance with their own step.
constexpr float kFrame = 1.0f / 60;  // real seconds

// ------------------------------------------------------------------ events

struct EventTiming {
  float playbackSpeed;
  float stateSpeed;
  // Not part of the expected time: it changes how many real frames the event takes, not the game
  // time it comes at.
  float timeScale;
  float clipTime;
  double expectedGameTime;  // clipTime / (playbackSpeed * stateSpeed)
};

TEST_F(AnimatorFixture, EventComesAtClipTimeOverPlaybackAndStateSpeed) {
  // The third case is 0.3 / (1/3) = 0.9. The last one is 0.6 / (2 * 1.5) = 0.2 s of game time,
  // which at half time scale takes 0.4 s of real time, or 24 frames.
  const EventTiming cases[] = {
      {1, 1, 1, 0.5f, 0.5},
      {2, 1, 1, 0.5f, 0.25},
      {1.0f / 3, 1, 1, 0.3f, 0.9},  // a running speed of 3 over the divisor 9
      {0.5f, 2, 1, 0.5f, 0.5},
      {2, 1.5f, 0.5f, 0.6f, 0.2},  // slowed time stretches real time, not game time
  };
  for (const EventTiming& c : cases) {
    SCOPED_TRACE(::testing::Message() << "speed " << c.playbackSpeed << " state " << c.stateSpeed
                                      << " scale " << c.timeScale);
    // A scene for each case, so its clock starts at 0 and the recorded time is the event's delay
    // itself.
    Scene local;
    local.log().SetEchoToStderr(false);
    TypeRegistry& types = local.Module<TypeRegistry>();
    types.Component<EventRecorder>("EventRecorder").Method("OnWhip", &EventRecorder::OnWhip);
    GameObject& owner = local.CreateObject("Figure");
    auto& events = owner.AddComponent<EventRecorder>();
    auto& player = owner.AddComponent<Animator>();
    player.SetController(assets.Controller(R"({
      "states": [{"name": "Whip", "speed": )" +
                                           std::to_string(c.stateSpeed) + R"(,
                  "clip": {"duration": 1, "events": [{"time": )" +
                                           std::to_string(c.clipTime) + R"(,
                                                      "function": "OnWhip"}]}}]})"));
    player.SetSpeed(c.playbackSpeed);
    local.time().SetTimeScale(c.timeScale);
    // More than the slowest case needs (0.9 s, 54 frames). The state does not loop, so a second
    // call in the frames left over would be wrong, and the size check below would catch it.
    for (int i = 0; i < 200; ++i) local.Tick(kFrame);

    ASSERT_EQ(events.calls.size(), 1u);
    double firedAt = events.calls[0].time;
    // The clock moves by this much per frame, 1/120 s at half scale. The event can come late by
    // less than one such step, because it is sent in the frame whose step reaches it.
    double gameFrame = kFrame * c.timeScale;
    EXPECT_GE(firedAt, c.expectedGameTime - 1e-4);       // not before its time
    EXPECT_LT(firedAt, c.expectedGameTime + gameFrame);  // in the frame that reaches it
  }
}

TEST_F(AnimatorFixture, SpeedZeroHoldsEventsBackUntilPlaybackResumes) {
  Play(R"({"states": [{"name": "Whip",
           "clip": {"duration": 1, "events": [{"time": 0.2, "function": "OnWhip"}]}}]})");
  animator->SetSpeed(0);
  // A second of frames, five times what the event needs at normal speed, so an empty record means
  // that clip time stood still.
  RunFrames(60);
  EXPECT_TRUE(recorder->calls.empty());
  animator->SetSpeed(-3);  // taken as frozen
  RunFrames(60);
  EXPECT_TRUE(recorder->calls.empty());
  animator->SetSpeed(1);
  RunFrames(13);  // 0.2 s of clip time after 12 frames, plus rounding
  EXPECT_EQ(recorder->Names(), "OnWhip");
}

TEST_F(AnimatorFixture, LoopingEventsFireEachLoopInTimeOrderAlsoAcrossALargeStep) {
  // Listed out of order on purpose: they fire by clip time.
  Play(R"({"states": [{"name": "Run", "loop": true,
           "clip": {"duration": 1, "events": [{"time": 0.75, "function": "B"},
                                              {"time": 0.25, "function": "A"}]}}]})");
  // The last event of the third loop is at 2.75 s, well before the end at 3 s, so rounding cannot
  // cost one.
  RunFrames(180);  // three loops
  EXPECT_EQ(recorder->Names(), "A B A B A B");

  recorder->calls.clear();
  // Clip time goes from 3 to 5.5 in this one step. The loops are walked one after the other, so A
  // and B alternate and are not grouped by event.
  animator->Advance(2.5f);  // one evaluation passing 3.25, 3.75, 4.25, 4.75, 5.25
  EXPECT_EQ(recorder->Names(), "A B A B A");

  // Sped up until a loop more is no step in a double, a frame still ends and
  // fires at most its last loops' events.
  recorder->calls.clear();
  animator->SetSpeed(3e38f);
  // The first step takes clip time to about 3e38, where neighbouring doubles lie far more than 1
  // apart. In the second step, adding one loop of 1 s would change nothing, so only a cap on the
  // loops can end the walk.
  animator->Advance(1.0f);
  animator->Advance(1.0f);
  // Two steps, two events in each loop, and the cap on loops for each step.
  EXPECT_LE(recorder->calls.size(), 2u * 2u * Animator::kMaxEventLoopsPerFrame);
}

TEST_F(AnimatorFixture, EventsAtTheEdgesOfAClipFireOncePerPass) {
  // One event at time 0, which no time has to pass to reach, and one exactly at the clip's end.
  // The transition from any state back to Whip restarts it, which works only because
  // canTransitionToSelf is set.
  Play(R"({"triggers": ["Again"],
           "states": [{"name": "Whip",
             "clip": {"duration": 0.5, "events": [{"time": 0, "function": "A"},
                                                  {"time": 0.5, "function": "WhipEnd"}]}}],
           "transitions": [{"from": "*", "to": "Whip", "trigger": "Again",
                            "canTransitionToSelf": true, "duration": 0}]})");
  // Two seconds for a clip of half a second: in the 90 frames after its end neither event may come
  // again.
  RunFrames(120);  // the clip ends after 30 frames and holds
  EXPECT_EQ(recorder->Names(), "A WhipEnd");

  // Entering the state again plays both once more.
  animator->SetTrigger("Again");
  RunFrames(120);
  EXPECT_EQ(recorder->Names(), "A WhipEnd A WhipEnd");
}

TEST_F(AnimatorFixture, BothClipsFireTheirEventsDuringACrossFade) {
  Play(R"({"triggers": ["Go"],
           "states": [
             {"name": "Out", "loop": true,
              "clip": {"duration": 0.25, "events": [{"time": 0.125, "function": "A"}]}},
             {"name": "In",
              "clip": {"duration": 2, "events": [{"time": 0.0625, "function": "B"}]}}],
           "transitions": [{"from": "Out", "to": "In", "trigger": "Go", "duration": 0.5}]})");
  animator->SetTrigger("Go");
  // Takes the trigger without moving time, so both clips are still at 0 when the measured steps
  // begin. The times used here are binary fractions, so their sums are exact.
  animator->Advance(0);  // takes the transition at once
  ASSERT_TRUE(animator->isInTransition());

  animator->Advance(0.375f);  // outgoing passes 0.125 and 0.375, incoming 0.0625
  // The step ends exactly on the outgoing event at 0.375, and that event belongs to this step. The
  // outgoing clip's events come first as a group: B has the earliest time, 0.0625, yet is listed
  // last.
  EXPECT_EQ(recorder->Names(), "A A B");
  // The fade of 0.5 s is over within this step (0.75 in all), but the outgoing clip still plays in
  // it and fires once more.
  animator->Advance(0.375f);  // outgoing passes 0.625; the fade then ends
  EXPECT_EQ(recorder->Names(), "A A B A");
  EXPECT_FALSE(animator->isInTransition());
  animator->Advance(0.375f);  // the old state is gone: no more A
  EXPECT_EQ(recorder->Names(), "A A B A");
}

TEST_F(AnimatorFixture, AFailingEventIsLoggedAndTheNextOneStillRuns) {
  Play(R"({"states": [{"name": "Run", "loop": true,
           "clip": {"duration": 0.5, "events": [{"time": 0.1, "function": "Fail"},
                                                {"time": 0.2, "function": "A"},
                                                {"time": 0.3, "function": "NobodyListens"}]}}]})");
  RunFrames(60);  // two loops
  // Fail notes its name before it throws, so it is listed although it failed.
  EXPECT_EQ(recorder->Names(), "Fail A Fail A");
  // A failure is logged each time it happens: once in each of the two loops.
  EXPECT_EQ(log.Errors("animation event 'Fail': the rope snapped"), 2);
  // An event nobody answers is reported once, not every loop.
  EXPECT_EQ(log.Errors("event 'NobodyListens' of clip 'Animations/Test#Run' reached no component"),
            1);
}

TEST_F(AnimatorFixture, EventsStopForTheFrameOnceTheObjectIsDeactivated) {
  // The recorder answers to "A" as well, so the same event is both noted and used to switch the
  // object off.
  struct Deactivator : Component {
    void A() { gameObject().SetActive(false); }
  };
  scene.Module<TypeRegistry>().Component<Deactivator>("Deactivator").Method("A", &Deactivator::A);
  figure->AddComponent<Deactivator>();
  Play(R"({"states": [{"name": "Whip",
           "clip": {"duration": 1, "events": [{"time": 0.1, "function": "A"},
                                              {"time": 0.2, "function": "B"}]}}]})");
  // This one step passes both 0.1 and 0.2, so B is dropped in the middle of a step, not because a
  // later frame did not run.
  animator->Advance(0.5f);
  EXPECT_EQ(recorder->Names(), "A");
}

// ------------------------------------------------------------------ transitions

constexpr const char* kCharacterController = R"({
  "triggers": ["Run", "Whip", "Dance"],
  "states": [
    {"name": "Idle", "loop": true, "clip": {"duration": 1}},
    {"name": "Run", "loop": true, "clip": {"duration": 0.5}},
    {"name": "Whip", "clip": {"duration": 0.5}},
    {"name": "Dance", "loop": true, "clip": {"duration": 2}}],
  "transitions": [
    {"from": "Idle", "to": "Run", "trigger": "Run", "duration": 0},
    {"from": "Run", "to": "Whip", "trigger": "Whip", "duration": 0},
    {"from": "Whip", "to": "Run", "exitTime": 1, "duration": 0},
    {"from": "*", "to": "Dance", "trigger": "Dance", "duration": 0}]})";

TEST_F(AnimatorFixture, TriggersWaitUntilATransitionConsumesThem) {
  Play(kCharacterController);
  RunFrames(1);
  EXPECT_EQ(animator->currentStateName(), "Idle");

  // Idle has no transition on "Whip": it stays set, and is taken once the
  // state that uses it is reached.
  animator->SetTrigger("Whip");
  RunFrames(5);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_TRUE(animator->IsTriggerSet("Whip"));

  animator->SetTrigger("Run");
  // One transition a frame: Idle to Run here. The Whip trigger, set earlier, has to wait for the
  // next frame although Run can use it.
  RunFrames(1);
  EXPECT_EQ(animator->currentStateName(), "Run");
  EXPECT_FALSE(animator->IsTriggerSet("Run"));
  RunFrames(1);
  EXPECT_EQ(animator->currentStateName(), "Whip");
  EXPECT_FALSE(animator->IsTriggerSet("Whip"));

  // ResetTrigger withdraws a trigger before it is used.
  RunFrames(40);
  // Whip lasts 0.5 s, 30 frames, and then returns to Run by its exit time; the 40 frames above
  // cover that.
  ASSERT_EQ(animator->currentStateName(), "Run");
  animator->SetTrigger("Whip");
  animator->ResetTrigger("Whip");
  RunFrames(5);
  EXPECT_EQ(animator->currentStateName(), "Run");
}

TEST_F(AnimatorFixture, ANonLoopingStateLeavesAtTheEndOfItsClip) {
  Play(kCharacterController);
  animator->SetTrigger("Run");
  animator->SetTrigger("Whip");
  // Each zero step takes one transition: Idle to Run, then Run to Whip. Whip therefore starts at
  // exactly time 0.
  animator->Advance(0);
  animator->Advance(0);
  ASSERT_EQ(animator->currentStateName(), "Whip");

  animator->SetSpeed(2);  // the 0.5 s clip now ends after 0.25 s of game time
  animator->Advance(0.125f);
  animator->Advance(0.124f);
  EXPECT_EQ(animator->currentStateName(), "Whip");
  // 0.249 s of game time at speed 2 is 0.498 s of clip time, and 0.498 / 0.5 = 0.996.
  EXPECT_NEAR(animator->normalizedTime(), 0.996f, 1e-4f);
  // Clip time reaches 0.502 and passes the end. The small surplus is not handed on: Run starts at
  // 0.
  animator->Advance(0.002f);
  EXPECT_EQ(animator->currentStateName(), "Run");
  EXPECT_EQ(animator->normalizedTime(), 0);
}

TEST_F(AnimatorFixture, ALoopingStateLeavesAtItsExitTimeInEachLoop) {
  // A transition with both a trigger and an exit time needs both: the trigger has to be set when
  // playback passes the exit time, here the middle of a loop.
  Play(R"({"triggers": ["Stop"],
           "states": [{"name": "Run", "loop": true, "clip": {"duration": 1}},
                      {"name": "Stop", "clip": {"duration": 1}}],
           "transitions": [{"from": "Run", "to": "Stop", "trigger": "Stop",
                            "exitTime": 0.5, "duration": 0}]})");
  animator->Advance(0.75f);  // passed 0.5 without the trigger
  animator->SetTrigger("Stop");
  // The pass at 0.5 was missed and the trigger waits for the next one, at 1.5. Being past 0.5
  // within a loop is not enough.
  animator->Advance(0.5f);  // 1.25: not yet at the next pass of 0.5
  EXPECT_EQ(animator->currentStateName(), "Run");
  animator->Advance(0.25f);  // 1.5
  EXPECT_EQ(animator->currentStateName(), "Stop");
}

TEST_F(AnimatorFixture, AnyStateTransitionsComeFirstButSkipTheirOwnTarget) {
  Play(kCharacterController);
  animator->SetTrigger("Run");
  animator->Advance(0);
  animator->SetTrigger("Whip");
  animator->SetTrigger("Dance");
  // Run could take "Whip", which was set first, but transitions from any state are tried before
  // the state's own.
  animator->Advance(0);
  EXPECT_EQ(animator->currentStateName(), "Dance");
  // The trigger that lost is kept, not cleared.
  EXPECT_TRUE(animator->IsTriggerSet("Whip"));

  // Dancing already: a second "Dance" does not restart it and stays set.
  animator->Advance(0.5f);
  animator->SetTrigger("Dance");
  animator->Advance(0.5f);
  EXPECT_EQ(animator->currentStateName(), "Dance");
  // Two steps of 0.5 s in a clip of 2 s make 0.5. A restart by the second trigger would have left
  // a smaller value.
  EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-5f);
  EXPECT_TRUE(animator->IsTriggerSet("Dance"));
}

TEST_F(AnimatorFixture, ATriggerSetDuringACrossFadeIsTakenWhenTheFadeEnds) {
  const struct {
    const char* trigger;
    const char* then;
  } cases[] = {{"Whip", "Whip"}, {"Dance", "Dance"}};  // from the state, from any state
  for (auto& c : cases) {
    SCOPED_TRACE(c.trigger);
    // Setting the controller anew puts the animator back in its default state, so the second case
    // starts from Idle too.
    Play(R"({"triggers": ["Run", "Whip", "Dance"],
             "states": [{"name": "Idle", "loop": true, "clip": {"duration": 1}},
                        {"name": "Run", "loop": true, "clip": {"duration": 1}},
                        {"name": "Whip", "clip": {"duration": 1}},
                        {"name": "Dance", "loop": true, "clip": {"duration": 1}}],
             "transitions": [{"from": "Idle", "to": "Run", "trigger": "Run", "duration": 0.25},
                             {"from": "Run", "to": "Whip", "trigger": "Whip", "duration": 0.1},
                             {"from": "*", "to": "Dance", "trigger": "Dance", "duration": 0.1}]})");
    animator->SetTrigger("Run");
    // The fade from Idle to Run lasts 0.25 s, 15 frames, so after 2 frames, and after the 5 that
    // follow, it is still under way.
    RunFrames(2);
    ASSERT_TRUE(animator->isInTransition());
    animator->SetTrigger(c.trigger);
    RunFrames(5);  // still fading towards Run
    // During a fade the current state is the one being left, and the next state is the one coming
    // in.
    EXPECT_EQ(animator->nextStateName(), "Run");
    EXPECT_TRUE(animator->IsTriggerSet(c.trigger));

    // Frame 17 in all: past the first fade of 15 frames, but still inside the second, which lasts
    // 0.1 s or 6 frames.
    RunFrames(10);  // the fade ended; the waiting trigger starts the next one
    EXPECT_EQ(animator->currentStateName(), "Run");
    EXPECT_EQ(animator->nextStateName(), c.then);
    EXPECT_FALSE(animator->IsTriggerSet(c.trigger));
    RunFrames(10);
    EXPECT_EQ(animator->currentStateName(), c.then);
  }
}

TEST_F(AnimatorFixture, AnUnknownTriggerIsReportedOnceAndChangesNothing) {
  Play(kCharacterController);
  // Three calls with the same unknown name leave one line in the log. That line names the object
  // and its controller, so the caller's mistake can be traced.
  for (int i = 0; i < 3; ++i) animator->SetTrigger("JumpLower");
  RunFrames(2);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_EQ(log.Errors("has no trigger 'JumpLower'"), 1);
  EXPECT_THAT(log.lines().back().text, HasSubstr("'Figure'"));
  EXPECT_THAT(log.lines().back().text, HasSubstr("Animations/Test"));
}

// ------------------------------------------------------------------ poses

TEST_F(AnimatorFixture, ACrossFadeBlendsTheOutgoingAndIncomingPoses) {
  // The scale the bone has before the controller is set is its rest scale, to which it returns
  // when no clip drives it.
  spine->SetLocalScale(Vec3(1));
  Play(R"({"triggers": ["Go"],
           "states": [
             {"name": "A", "clip": {"duration": 1, "bones": {
                "Hips": {"position": [[0, [0, 0, 0]]], "rotation": [[0, [0, 0, 0]]]},
                "Hips/Spine": {"scale": [[0, [2, 2, 2]]]}}}},
             {"name": "B", "clip": {"duration": 1, "bones": {
                "Hips": {"position": [[0, [0, 2, 0]]], "rotation": [[0, [0, 90, 0]]]}}}}],
           "transitions": [{"from": "A", "to": "B", "trigger": "Go", "duration": 0.4}]})");
  animator->Advance(0);
  EXPECT_EQ(spine->localScale(), Vec3(2));
  animator->SetTrigger("Go");
  animator->Advance(0);  // the fade starts at the outgoing pose
  EXPECT_NEAR(hips->localPosition().y, 0, 1e-6f);

  // 0.2 of 0.4 s, so each value is midway: y between 0 and 2 is 1, yaw between 0 and 90 is 45, and
  // Spine's scale between 2 and its rest value 1 is 1.5.
  animator->Advance(0.2f);  // half way
  EXPECT_NEAR(hips->localPosition().y, 1, 1e-5f);
  EXPECT_NEAR(AngleBetween(hips->localRotation(), Euler(0, 45, 0)), 0, 0.01f);
  // Spine is not in B: it fades back towards its rest scale.
  EXPECT_NEAR(spine->localScale().x, 1.5f, 1e-5f);

  animator->Advance(0.2f);
  EXPECT_FALSE(animator->isInTransition());
  EXPECT_EQ(animator->currentStateName(), "B");
  EXPECT_NEAR(hips->localPosition().y, 2, 1e-6f);
  EXPECT_NEAR(AngleBetween(hips->localRotation(), Euler(0, 90, 0)), 0, 0.01f);
  EXPECT_NEAR(spine->localScale().x, 1, 1e-6f);
}

TEST_F(AnimatorFixture, ALoopingClipWrapsItsPoseAndANonLoopingOneHoldsItsEnd) {
  const char* curves =
      R"({"duration": 1, "bones": {"Hips": {"position": [[0, [0, 0, 0]], [1, [4, 0, 0]]]}}})";
  Play(std::string(R"({"states": [{"name": "S", "loop": true, "clip": )") + curves + "}]}");
  // A quarter into the second loop: 0.25 * 4 = 1. Without the loop the same time holds the last
  // key, 4.
  animator->Advance(1.25f);
  EXPECT_NEAR(hips->localPosition().x, 1, 1e-5f);
  Play(std::string(R"({"states": [{"name": "S", "clip": )") + curves + "}]}");
  animator->Advance(1.25f);
  EXPECT_NEAR(hips->localPosition().x, 4, 1e-5f);
  // Only the pose stops at the end; the time goes on counting past 1. It also shows that the
  // second Play began at 0, not at the 1.25 s reached before.
  EXPECT_NEAR(animator->normalizedTime(), 1.25f, 1e-6f);
}

TEST_F(AnimatorFixture, AMissingBoneIsReportedOnceAndTheOthersStillMove) {
  Play(R"({"states": [{"name": "Run", "loop": true, "clip": {"duration": 1, "bones": {
             "Hips/Tail": {"position": [[0, [0, 0, 0]], [1, [0, 1, 0]]]},
             "Hips/Spine/ArmR": {"position": [[0, [0, 0, 0]], [1, [0, 1, 0]]]}}}}]})");
  // One and a half loops: the second loop meets the missing bone again without another report, and
  // the arm is half way up.
  RunFrames(90);
  EXPECT_EQ(log.Errors(), 1);
  EXPECT_EQ(log.Errors("no bone 'Hips/Tail'"), 1);
  EXPECT_THAT(log.lines().back().text, HasSubstr("Animations/Test#Run"));
  EXPECT_NEAR(arm->localPosition().y, 0.5f, 0.02f);
}

TEST_F(AnimatorFixture, ChannelsNoClipAnimatesAreLeftAlone) {
  arm->SetLocalPosition(Vec3(7, 0, 0));
  hips->SetLocalScale(Vec3(3));
  Play(R"({"states": [{"name": "S", "clip": {"duration": 1,
           "bones": {"Hips": {"rotation": [[0, [0, 30, 0]]]}}}}]})");
  RunFrames(10);
  // An animator that rewrote the arm each frame would put it back to 7.
  arm->SetLocalPosition(Vec3(8, 0, 0));  // the game moves it meanwhile
  RunFrames(10);
  EXPECT_EQ(arm->localPosition(), Vec3(8, 0, 0));
  EXPECT_EQ(hips->localScale(), Vec3(3));
  EXPECT_NEAR(AngleBetween(hips->localRotation(), Euler(0, 30, 0)), 0, 0.01f);
}

// ------------------------------------------------------------------ lifecycle

TEST_F(AnimatorFixture, PausesWhileInactiveAndSurvivesADestroyedBone) {
  // The clip lasts 10 s and moves 1 unit a second, so 60 frames are 0.1 in normalized time and 1
  // in x.
  Play(R"({"states": [{"name": "Run", "loop": true, "clip": {"duration": 10, "bones": {
             "Hips": {"position": [[0, [0, 0, 0]], [10, [10, 0, 0]]]},
             "Hips/Spine/ArmR": {"position": [[0, [0, 0, 0]], [10, [10, 0, 0]]]}}}}]})");
  RunFrames(60);
  float before = animator->normalizedTime();
  // Inactive object and disabled component are tried in turn; either one has to stop time by
  // itself.
  figure->SetActive(false);
  RunFrames(60);
  EXPECT_EQ(animator->normalizedTime(), before);
  figure->SetActive(true);
  animator->SetEnabled(false);
  RunFrames(60);
  EXPECT_EQ(animator->normalizedTime(), before);
  animator->SetEnabled(true);
  RunFrames(60);
  // Two active seconds out of 10. The two paused ones are not caught up.
  EXPECT_NEAR(animator->normalizedTime(), 0.2f, 1e-4f);

  scene.Destroy(arm->gameObject());
  // The clip still has keys for the destroyed arm. They are passed over without a report, and Hips
  // reaches 3 after its third active second.
  RunFrames(60);
  EXPECT_NEAR(hips->localPosition().x, 3, 1e-3f);
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(AnimatorFixture, ATemplateNamesItsControllerByPathAndTheLoaderReadsIt) {
  // Has to live through the frames below, not just Instantiate: the clip of Open is read later, by
  // the running animator.
  test_support::ScratchDir folder{"animation"};
  folder.Write("Prefabs/Chest.json", R"({"name": "Chest",
    "components": [{"type": "Animator", "controller": "Animations/Chest", "speed": 2}],
    "children": [{"name": "Lid"}]})");
  folder.Write("Animations/Chest.json", R"({"triggers": ["Open"],
    "states": [{"name": "Closed"}, {"name": "Open", "clip": "Animations/ChestOpen"}],
    "transitions": [{"from": "Closed", "to": "Open", "trigger": "Open", "duration": 0}]})");
  folder.Write("Animations/ChestOpen.json", R"({"duration": 0.5,
    "bones": {"Lid": {"rotation": [[0, [0, 0, 0]], [0.5, [-80, 0, 0]]]}}})");
  auto& resources = scene.Module<Resources>();
  resources.SetRoot(folder.path());
  // Comes before Instantiate, since the Animator's controller is loaded by its path while the
  // prefab is being built.
  RegisterAnimationLoaders(resources);

  GameObject* chest = resources.Instantiate("Prefabs/Chest", nullptr);
  ASSERT_NE(chest, nullptr) << (log.lines().empty() ? "" : log.lines()[0].text);
  auto* chestAnimator = chest->GetComponent<Animator>();
  ASSERT_NE(chestAnimator, nullptr);
  EXPECT_EQ(chestAnimator->speed(), 2);
  EXPECT_EQ(chestAnimator->controller()->states[1].clipPath, "Animations/ChestOpen");
  // Closed has no clip and its transition has no exit time, so without the trigger the chest stays
  // there.
  RunFrames(10);
  EXPECT_EQ(chestAnimator->currentStateName(), "Closed");

  chestAnimator->SetTrigger("Open");
  RunFrames(16);  // 0.5 s of clip time at speed 2, and the frame that takes the transition
  Transform* lid = chest->transform().Find("Lid");
  EXPECT_NEAR(AngleBetween(lid->localRotation(), Euler(-80, 0, 0)), 0, 0.01f);
  EXPECT_EQ(log.Errors(), 0);
}

// The chest's only state is its default one, so its clip is loaded as the
// instance wakes: the instance is made and the lid keeps its pose.
TEST_F(AnimatorFixture, AMalformedClipIsReportedOnWakingInOneLineNamingTheFileAndPlace) {
  test_support::ScratchDir folder{"animation"};
  folder.Write("Prefabs/Chest.json", R"({"name": "Chest",
    "components": [{"type": "Animator", "controller": "Animations/Chest"}],
    "children": [{"name": "Lid", "transform": {"rotation": [10, 0, 0]}}]})");
  folder.Write("Animations/Chest.json",
               R"({"states": [{"name": "Open", "clip": "Animations/ChestOpen"}]})");
  folder.Write("Animations/ChestOpen.json", R"({"duration": 0.5,
    "bones": {"Lid": {"rotation": [[0, [0, 0]]]}}})");
  auto& resources = scene.Module<Resources>();
  resources.SetRoot(folder.path());
  RegisterAnimationLoaders(resources);

  GameObject* chest = resources.Instantiate("Prefabs/Chest", nullptr);
  ASSERT_NE(chest, nullptr);
  // ASSERT, because the next statement reads the first log line, which has to exist.
  ASSERT_EQ(log.Errors(), 1);
  EXPECT_THAT(
      log.lines()[0].text,
      HasSubstr("Animations/ChestOpen.json at /bones/Lid/rotation/0/1: expected [x, y, z]"));
  RunFrames(5);
  // Five more frames with the bad clip as the current state add nothing: it is neither read nor
  // reported again.
  EXPECT_EQ(log.Errors(), 1);
  // The lid keeps the rotation its prefab gave it, since no curve of the rejected clip is used.
  EXPECT_NEAR(AngleBetween(chest->transform().Find("Lid")->localRotation(), Euler(10, 0, 0)), 0,
              0.01f);
}

// The chest's controller: three clips by path, one state (Break) broken or
// missing in the cases that want it; the chest built from them in `scene`
// (null if it cannot be). `folder` must outlive the chest's reads.
GameObject* MakeChest(Scene& scene, test_support::ScratchDir& folder, const char* brokenFile) {
  folder.Write("Prefabs/Chest.json", R"({"name": "Chest",
    "components": [{"type": "Animator", "controller": "Animations/Chest"}],
    "children": [{"name": "Lid"}]})");
  folder.Write("Animations/Chest.json", R"({"triggers": ["Open", "Break"],
    "states": [{"name": "Closed", "clip": "Animations/ChestClosed", "loop": true},
               {"name": "Open", "clip": "Animations/ChestOpen"},
               {"name": "Break", "clip": "Animations/Broken"}],
    "transitions": [{"from": "Closed", "to": "Open", "trigger": "Open", "duration": 0},
                    {"from": "*", "to": "Break", "trigger": "Break", "duration": 0}]})");
  folder.Write("Animations/ChestClosed.json", R"({"duration": 1,
    "bones": {"Lid": {"rotation": [[0, [0, 0, 0]]]}}})");
  folder.Write("Animations/ChestOpen.json", R"({"duration": 0.5,
    "bones": {"Lid": {"rotation": [[0, [0, 0, 0]], [0.5, [-80, 0, 0]]]}}})");
  // With null no file is written, and Break's path leads to nothing. Callers that pass a valid
  // document make Break an ordinary clip.
  if (brokenFile) folder.Write("Animations/Broken.json", brokenFile);
  auto& resources = scene.Module<Resources>();
  resources.SetRoot(folder.path());
  RegisterAnimationLoaders(resources);
  return resources.Instantiate("Prefabs/Chest", nullptr);
}

// Waking reads only the default state's clip; from the second frame on the
// animator reads the rest ahead, one clip a frame, before any is entered.
TEST_F(AnimatorFixture, TheOtherClipsAreReadAheadOneAFrameFromTheSecondFrame) {
  test_support::ScratchDir folder{"animation"};
  GameObject* chest = MakeChest(
      scene, folder, R"({"duration": 2, "bones": {"Lid": {"position": [[0, [0, 1, 0]]]}}})");
  ASSERT_NE(chest, nullptr);
  auto* chestAnimator = chest->GetComponent<Animator>();
  EXPECT_EQ(chestAnimator->clipsLoaded(), 1) << "only the default state's";

  std::vector<int> loadedAfterFrame;
  for (int frame = 1; frame <= 5; ++frame) {
    RunFrames(1);
    loadedAfterFrame.push_back(chestAnimator->clipsLoaded());
  }
  // Frame 1 adds nothing to the clip read on waking, frames 2 and 3 add one each, and then there
  // is nothing left to read.
  EXPECT_EQ(loadedAfterFrame, (std::vector<int>{1, 2, 3, 3, 3}));
  EXPECT_EQ(chestAnimator->currentStateName(), "Closed");
  EXPECT_EQ(log.Errors(), 0);

  // A clip read ahead plays as one read on entry: its bones are the table's.
  chestAnimator->SetTrigger("Break");
  // Long enough to take the transition, which has no fade, and to pose the lid from the clip that
  // was read ahead.
  RunFrames(2);
  EXPECT_EQ(chestAnimator->currentStateName(), "Break");
  EXPECT_NEAR(chest->transform().Find("Lid")->localPosition().y, 1, 1e-5f);
}

// A state entered in a frame reads its clip then, and that frame reads
// nothing ahead.
TEST_F(AnimatorFixture, AFrameThatEntersAnUnreadStateReadsNoOtherClip) {
  test_support::ScratchDir folder{"animation"};
  GameObject* chest = MakeChest(
      scene, folder, R"({"duration": 2, "bones": {"Lid": {"position": [[0, [0, 1, 0]]]}}})");
  ASSERT_NE(chest, nullptr);
  auto* chestAnimator = chest->GetComponent<Animator>();
  RunFrames(1);
  chestAnimator->SetTrigger("Break");  // entered in frame 2, ahead of its turn
  RunFrames(1);
  EXPECT_EQ(chestAnimator->currentStateName(), "Break");
  // The default state's clip and the one just entered. Had this frame also read ahead, the count
  // would be 3.
  EXPECT_EQ(chestAnimator->clipsLoaded(), 2);
  RunFrames(1);
  // Reading ahead goes on in the next frame with the one clip that is left.
  EXPECT_EQ(chestAnimator->clipsLoaded(), 3);
}

// A bad clip the character has not played is reported once, naming it,
// within the first frames as it is read ahead; it is never read again, the
// other clips play, and entering its state holds the pose.
TEST_F(AnimatorFixture, ABadUnusedClipIsReportedOnceAsItIsReadAheadAndThePoseHolds) {
  const struct {
    const char* brokenFile;  // nullptr: no file at all
    const char* message;
  } cases[] = {
      {R"({"duration": 0.5, "bones": {"Lid": {"rotation": [[0, [0, 0]]]}}})",
       "Animations/Broken.json at /bones/Lid/rotation/0/1: expected [x, y, z]"},
      {nullptr,
       "Animator on 'Chest': no clip 'Animations/Broken' for state 'Break' of controller "
       "'Animations/Chest'"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The log belongs to the fixture and is shared by both cases; the counts below need it empty.
    log.Clear();
    test_support::ScratchDir folder{"animation"};
    GameObject* chest = MakeChest(scene, folder, c.brokenFile);
    ASSERT_NE(chest, nullptr);
    auto* chestAnimator = chest->GetComponent<Animator>();
    Transform* lid = chest->transform().Find("Lid");
    RunFrames(1);
    EXPECT_EQ(log.Errors(), 0) << "the first frame reads only the default state's clip";
    // Frames 2 to 4 are enough to read both remaining clips, the bad one among them.
    RunFrames(3);
    // Together with the next check, this shows that the expected message is the only error.
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_EQ(log.Errors(c.message), 1);

    chestAnimator->SetTrigger("Open");
    // The opening clip lasts 0.5 s, 30 frames; the other two leave room for the transition and for
    // rounding.
    RunFrames(32);
    EXPECT_EQ(chestAnimator->currentStateName(), "Open");
    EXPECT_NEAR(AngleBetween(lid->localRotation(), Euler(-80, 0, 0)), 0, 0.01f);

    chestAnimator->SetTrigger("Break");
    // Break is entered as a state like others, but it has no usable clip, so nothing writes to the
    // lid and it stays open at -80.
    RunFrames(10);
    EXPECT_EQ(chestAnimator->currentStateName(), "Break");
    EXPECT_EQ(log.Errors(), 1) << "never read again";
    EXPECT_NEAR(AngleBetween(lid->localRotation(), Euler(-80, 0, 0)), 0, 0.01f)
        << "the lid keeps its last pose";
    // Without this the first chest would keep running in the second case, with its folder gone.
    // The flush completes the destruction at once, while this case's folder still exists.
    scene.Destroy(*chest);
    scene.FlushDestroyed();
  }
}

}  // namespace
}  // namespace engine::testing
