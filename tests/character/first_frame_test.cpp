// The first picture of a stage is like the ones after it: the rope coiled
// at the hand and the start shot's camera standing still.
#include <gtest/gtest.h>

#include "character/character_stage.h"
#include "platform/render/render.h"

namespace {

using engine::Vec3;

TEST(FirstFrame, ShowsTheRopeCoiledAtTheHandAndTheStartCameraAtRest) {
  character_test::Stage stage;
  stage.game.Tick(1);  // the first frame drawn
  const Vec3 hand = stage.character->RopeAttachmentTransform()->position();
  float farthest = 0;
  for (const Vec3& p : stage.rope().rope->positions())
    farthest = std::max(farthest, glm::length(p - hand));
  EXPECT_LT(farthest, 2.5f) << "the coil hangs at the hand, not laid out straight";

  engine::Camera* camera = engine::Camera::main(stage.game.scene);
  ASSERT_NE(camera, nullptr);
  const Vec3 first = camera->transform().position();
  const Vec3 firstLook = camera->transform().forward();
  const float firstLens = camera->fieldOfView;
  for (int frame = 2; frame <= 60; ++frame) {
    stage.game.Tick(1);
    SCOPED_TRACE(frame);
    EXPECT_LT(glm::length(camera->transform().position() - first), 0.02f);
    EXPECT_GT(glm::dot(camera->transform().forward(), firstLook), 0.99995f);
    EXPECT_NEAR(camera->fieldOfView, firstLens, 0.01f);
  }
}

}  // namespace
