// The designers' tuning of the character, read from "Configs/CharacterConfig".
#pragma once

class ConfigCharacter {
 public:
  /// Forward speed the drive pushes towards, units per second.
  float MaxSpeed() const { return maxSpeed; }
  /// Length of a slide that no slide volume holds, seconds of game time.
  float SlideDelay() const { return slideDelay; }
  /// The body's mass, kg; also the airborne pull-down in units per second squared.
  float Mass() const { return mass; }

  // Stored values; the defaults are the type's, the asset sets the real ones.
  float maxSpeed = 1;
  float slideDelay = 0.5f;
  float mass = 60;
};
