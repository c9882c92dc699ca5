// A miss on the shipped character and rope: the end body is tweened to the
// miss point while it stays dynamic, and the rope's last particle must fly
// there with it (the tween leads the rope), strike there, pin nothing, and
// the rope is coiled again 0.4 s after the throw.
#include <gtest/gtest.h>

#include <string>

#include "character/character_stage.h"
#include "character/rope/cord_rope_end_view.h"
#include "core/e_global.h"

namespace {

using engine::Vec3;
using D = ERopeWrapDirection;

TEST(MissThrow, TheRopeEndFliesToTheMissPointOfEachDirectionAndPinsNothing) {
  struct Case {
    D swiped;
    Vec3 CharacterView::*missPoint;
  };
  const Case cases[] = {{D::Up, &CharacterView::wrongUpPosition},
                        {D::Left, &CharacterView::wrongLeftPosition},
                        {D::Right, &CharacterView::wrongRightPosition}};
  for (const Case& c : cases) {
    const std::string where = "swiped " + std::to_string(static_cast<int>(c.swiped));
    character_test::Stage stage;
    CharacterView& view = *stage.character;
    stage.game.dispatcher().Dispatch(EGlobal::Start);
    stage.Run(1.0f);  // the opening miss is over; running again
    ASSERT_EQ(view.CharacterState(), ECharacterState::Run) << where;
    ASSERT_TRUE(stage.RopeCoiled()) << where;

    view.Whip(c.swiped);
    double thrown = -1, coiled = -1;
    float closest = 1e9f;
    Vec3 missPoint(0);
    engine::Rope& rope = *stage.rope().rope;
    const double whipped = stage.Now();
    while (stage.Now() - whipped < 1.2) {
      stage.game.Tick(1, 1.0f / 60);
      const double t = stage.Now();
      if (thrown < 0 && view.ropeCloseCoroutine) {
        thrown = t;
        missPoint = view.transform().TransformPoint(view.*(c.missPoint));
      }
      if (thrown < 0) continue;
      // The point moves on with the runner after the throw; judge the flight
      // against where it was thrown at, while the end is out.
      if (t - thrown < 0.3) {
        closest = std::min(closest, glm::length(rope.positions().back() - missPoint));
      }
      EXPECT_TRUE(stage.rope().cordPinConstraintsBatches.empty()) << where << " at " << t;
      if (coiled < 0 && stage.RopeCoiled()) coiled = t;
    }
    ASSERT_GT(thrown, 0) << where << ": the whip clip threw";
    EXPECT_LT(closest, 0.5f) << where << ": the rope's end reached the miss point";
    EXPECT_NEAR(coiled - thrown, CharacterView::kMissRopeCloseSeconds, 1.5 / 60) << where;
    EXPECT_EQ(stage.game.log.Errors(), 0) << where;
  }
}

}  // namespace
