/*
 * Registers the character's and rope's enums, configuration and components under the names that
 * data files use. In each entry the string is the name in the data and the member pointer is where
 * the value goes, so a C++ member can be renamed freely while its string stays the same. Unlike
 * RegisterCamerasGameTypes, this function adds no engine types.
 */
#include "character/character_types.h"

#include "character/character_view.h"
#include "character/config_character.h"
#include "character/e_character_state.h"
#include "character/e_rope_wrap_direction.h"
#include "character/horizontal_rotation_only_component.h"
#include "character/landing_dust_component.h"
#include "character/move_component.h"
#include "character/rope/coil_glide.h"
#include "character/rope/cord_rope_end_view.h"
#include "character/rope/cord_rope_view.h"
#include "character/rope/cord_solver_view.h"
#include "character/rope/rope_reel.h"

void RegisterCharacterTypes(engine::TypeRegistry& registry) {
  // The names are tied to numbers written out by hand, so "Whip" stands for 3. When a state is
  // added or moved, this list must be kept equal to the enum itself. "None" is -1, which lets the
  // real states count from 0.
  registry.Enum<ECharacterState>("ECharacterState", {{"None", -1},
                                                     {"Idle", 0},
                                                     {"Run", 1},
                                                     {"Jump", 2},
                                                     {"Whip", 3},
                                                     {"Slide", 4},
                                                     {"Dead", 5},
                                                     {"Dance", 6},
                                                     {"End", 7}});
  // Follows the same scheme as the states: "None" is -1, the four directions run from 0 to 3, and
  // "End" is 4, one past "Right".
  registry.Enum<ERopeWrapDirection>(
      "ERopeWrapDirection",
      {{"None", -1}, {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"End", 4}});
  // Registered as plain data and not as a component, because CharacterLoadCommand loads it as an
  // asset through Resources and passes it to CharacterView::Init.
  registry.Plain<ConfigCharacter>("ConfigCharacter")
      .Field("maxSpeed", &ConfigCharacter::maxSpeed, {0, 1000, true})
      .Field("slideDelay", &ConfigCharacter::slideDelay, {0, 60})
      .Field("mass", &ConfigCharacter::mass, {0, 1e6, true});

  // Template fields only; the rest is set by code. The methods are what
  // animation events may call.
  registry.Component<CharacterView>("CharacterView")
      .Field("animator", &CharacterView::animator)
      .Field("closeWhipPositions", &CharacterView::closeWhipPositions)
      .Field("wrongUpPosition", &CharacterView::wrongUpPosition)
      .Field("wrongLeftPosition", &CharacterView::wrongLeftPosition)
      .Field("wrongRightPosition", &CharacterView::wrongRightPosition)
      .Field("ropeAttachmentTransform", &CharacterView::ropeAttachmentTransform)
      .Field("cameraStarPosition", &CharacterView::cameraStarPosition)
      .Field("slideParticles", &CharacterView::slideParticles)
      .Field("swingParticles", &CharacterView::swingParticles)
      .Method("OnWhip", &CharacterView::OnWhip)
      .Method("WhipEnd", &CharacterView::WhipEnd)
      .Method("SlideParticleEnable", &CharacterView::SlideParticleEnable)
      .Method("SlideParticleDisable", &CharacterView::SlideParticleDisable)
      .Method("SwingParticlesEnable", &CharacterView::SwingParticlesEnable)
      .Method("SwingParticlesDisable", &CharacterView::SwingParticlesDisable);
  // Registered by name alone: a template can attach the component but has no fields of it to set.
  registry.Component<MoveComponent>("MoveComponent");
  registry.Component<LandingDustComponent>("LandingDustComponent")
      .Field("dust", &LandingDustComponent::dust)
      .Field("minAirSeconds", &LandingDustComponent::minAirSeconds);
  registry.Component<HorizontalRotationOnlyComponent>("HorizontalRotationOnlyComponent");

  // Has no fields to set from a template either, unlike the rope components that follow.
  registry.Component<CordSolverView>("CordSolverView");
  // These four entries are the parts of the rope view that a template can fill in; a new member
  // stays out of the template's reach until it gets its own Field line.
  registry.Component<CordRopeView>("CordRopeView")
      .Field("rope", &CordRopeView::rope)
      .Field("ropeEndView", &CordRopeView::ropeEndView)
      .Field("characterAttachments", &CordRopeView::characterAttachments)
      .Field("closePositionHolder", &CordRopeView::closePositionHolder);
  registry.Component<CordRopeEndView>("CordRopeEndView").Field("rb", &CordRopeEndView::rb);
  registry.Component<CoilGlide>("CoilGlide")
      .Field("rope", &CoilGlide::rope)
      .Field("glideSeconds", &CoilGlide::glideSeconds)
      .Field("keepUpright", &CoilGlide::keepUpright);
  // Reeling in and letting out have separate per-step fields, so a template can tune one without
  // changing the other.
  registry.Component<RopeReel>("RopeReel")
      .Field("rope", &RopeReel::rope)
      .Field("attachment", &RopeReel::attachment)
      .Field("taut", &RopeReel::taut)
      .Field("reelPerStep", &RopeReel::reelPerStep)
      .Field("throwSpare", &RopeReel::throwSpare)
      .Field("letOutPerStep", &RopeReel::letOutPerStep);
}
