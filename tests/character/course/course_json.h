// Small courses for tests, written as level templates from the shipped
// course pieces (placed as the pieces' own notes lay them out).
#pragma once

#include <string>

#include "platform/math/math.h"

namespace course_test {

inline std::string V(engine::Vec3 v) {
  return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}
inline std::string Platform(const std::string& name, engine::Vec3 centre, float length,
                            float yaw = 0) {
  return R"({"template": "Prefabs/Course/Platform", "name": ")" + name +
         R"(", "transform": {"position": )" + V(centre + engine::Vec3(0, -0.5f, 0)) +
         R"(, "rotation": [0, )" + std::to_string(yaw) + R"(, 0], "scale": [6, 1, )" +
         std::to_string(length) + "]}}";
}
inline std::string Piece(const std::string& kind, const std::string& name, engine::Vec3 at,
                         float yaw = 0, const std::string& overrides = "{}") {
  return R"({"template": "Prefabs/Course/)" + kind + R"(", "name": ")" + name +
         R"(", "transform": {"position": )" + V(at) + R"(, "rotation": [0, )" +
         std::to_string(yaw) + R"(, 0]}, "overrides": )" + overrides + "}";
}
inline std::string Landing(const std::string& view, const std::string& platform) {
  return R"({"JumpVolume": {"components": {")" + view + R"(": {"landingPlatform": ")" + platform +
         R"("}}}})";
}
inline std::string Level(const std::string& children,
                         const std::string& checkpoints = R"("Finish/LastCheckpoint")") {
  return R"({"name": "Level_1F", "components": [{"type": "LevelView",
      "playerStartTransform": "Start", "checkpoints": [)" +
         checkpoints + R"(]}], "children": [{"name": "Start"}, )" + children + "]}";
}

// A forward gap 30 ahead of the start, the finish 30 past the landing. The
// gap's overrides and the checkpoint list may be replaced.
inline std::string ForwardCourse(const std::string& gapOverrides = Landing("JumpForwardTriggerView",
                                                                           "Landing"),
                                 const std::string& checkpoints = R"("Finish/LastCheckpoint")") {
  return Level(Platform("Take-off", {0, 0, 12}, 36) + ", " +
                   Piece("JumpForward", "Gap", {0, 0, 30}, 0, gapOverrides) + ", " +
                   Platform("Landing", {0, 0, 58}, 44) + ", " +
                   Piece("Finish", "Finish", {0, 0, 62}),
               checkpoints);
}
// A corner 30 ahead of the start, turning `side` (-1 left, +1 right).
inline std::string TurnCourse(int side) {
  const std::string kind = side < 0 ? "JumpLeft" : "JumpRight";
  const float yaw = 90.0f * side;
  return Level(Platform("Take-off", {0, 0, 12}, 36) + ", " +
               Piece(kind, "Corner", {0, 0, 30}, 0, Landing(kind + "TriggerView", "Landing")) +
               ", " + Platform("Landing", {side * 27.75f, 0, 33.5f}, 44.5f, yaw) + ", " +
               Piece("Finish", "Finish", {side * 26.0f, 0, 33.5f}, yaw));
}
// A slide tunnel 30 ahead of the start on one long platform.
inline std::string SlideCourse() {
  return Level(Platform("Run", {0, 0, 37}, 86) + ", " + Piece("SlideTunnel", "Tunnel", {0, 0, 30}) +
               ", " + Piece("Finish", "Finish", {0, 0, 60}));
}

}  // namespace course_test
