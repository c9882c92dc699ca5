// Building ropes: index tables, settings checks, and ropes built from templates.

#include "platform/resources/resources.h"
#include "rope_fixture.h"
#include "support/scratch_dir.h"

namespace engine::rope_test {
namespace {

// Checks what a rope looks like once built: its place in the solver's index tables, the defaults
// that replace bad settings, its layout between end nodes, and the objects made from a JSON
// template. Bad settings are reported and replaced while the component is being set up, so the
// tests spoil them beforehand and read the log right after, while values passed to a live rope's
// setters are refused and leave the old ones standing. Copy and Iota turn index tables and
// expected runs into vectors that can be compared whole.
std::vector<int32_t> Copy(std::span<const int32_t> s) {
  return {s.begin(), s.end()};
}

// Gives count consecutive numbers starting at from: Iota(5, 7) is 5 to 11.
std::vector<int32_t> Iota(int from, int count) {
  std::vector<int32_t> out(count);
  for (int i = 0; i < count; ++i) out[i] = from + i;
  return out;
}

TEST(RopeTables, SimplicesAndSolverIndicesNumberRopesOneAfterTheOther) {
  RopeWorld world;
  RopeSettings small;
  small.particleCount = 5;
  RopeSettings large;
  large.particleCount = 7;
  Rope& first = world.MakeRope(small, Vec3(0, 10, 0), axis::kRight, "First");
  // The lone rope: both tables are the identity, so reading one at the
  // other's index names the same particle.
  EXPECT_EQ(Copy(first.solverIndices()), Iota(0, 5));
  EXPECT_EQ(Copy(world.solver->simplices()), Iota(0, 5));

  Rope& second = world.MakeRope(large, Vec3(0, 5, 0), axis::kRight, "Second");
  // The first rope owns 0 to 4, so the second one's 7 particles get 5 to 11.
  EXPECT_EQ(Copy(second.solverIndices()), Iota(5, 7));
  EXPECT_EQ(Copy(world.solver->simplices()), Iota(0, 12));
  EXPECT_EQ(world.solver->ropes(), (std::vector<Rope*>{&first, &second}));

  // Contacts name the second rope's particles by its solver indices.
  world.MakeBox("Floor", Vec3(0, 4.5f, 0), Vec3(20, 1, 20));
  ReportRecorder recorder;
  recorder.Listen(*world.solver);
  world.Run(0.5f);
  // The floor's top is at y = 5, right where the second rope lies, while the first starts 5 units
  // higher and cannot fall that far in half a second. So the 7 contacts belong to the second rope,
  // and the first of them names solver index 5.
  ASSERT_EQ(recorder.reports.back().size(), 7u);
  EXPECT_EQ(recorder.reports.back().front().simplex, 5);

  first.SetEnabled(false);
  // Disabling a rope takes its particles out of the tables and shifts later ropes down, here from
  // 5..11 to 0..6. Solver indices kept from before such a change name the wrong particles.
  EXPECT_EQ(Copy(second.solverIndices()), Iota(0, 7)) << "the ropes after it move down";
  EXPECT_TRUE(first.solverIndices().empty());
  EXPECT_EQ(world.solver->particleCount(), 7);
  world.scene.Destroy(second.gameObject());
  world.Step();
  EXPECT_EQ(world.solver->particleCount(), 0);
}

TEST(RopeTables, RopeWithoutASolverSaysSoAndStaysPut) {
  Scene scene;
  LogCapture log(scene.log());
  // The object has no parent, so the rope finds no solver above it.
  Rope& rope = scene.CreateObject("Loose").AddComponent<Rope>();
  EXPECT_EQ(log.Errors("no RopeSolver"), 1);
  EXPECT_EQ(rope.solver(), nullptr);
  // The particles are laid out even without a solver, using the default count of 48.
  EXPECT_EQ(rope.positions().size(), 48u);
  // Ticking must cope with the null solver; the test passes if this returns normally.
  scene.Tick(0.02f);
}

TEST(RopeSettingsCheck, BadValuesAreReportedByNameAndReplacedByDefaults) {
  // One way to spoil a setting and the check that its default came back. The field name is also
  // the text looked for in the log, so it must match the name used in the message.
  struct Case {
    const char* field;
    void (*spoil)(RopeSolverSettings&, RopeSettings&);
    bool (*fellBack)(const RopeSolver&, const Rope&);
  };
  const RopeSolverSettings ds;
  const RopeSettings dr;
  // The expected defaults are written out as numbers, so changing a default in the settings means
  // changing it here too. Substeps appear twice to cover both ends of the range, 0 and 1000.
  const Case cases[] = {
      {"substeps", [](RopeSolverSettings& s, RopeSettings&) { s.substeps = 0; },
       [](const RopeSolver& s, const Rope&) { return s.settings().substeps == 10; }},
      {"substeps", [](RopeSolverSettings& s, RopeSettings&) { s.substeps = 1000; },
       [](const RopeSolver& s, const Rope&) { return s.settings().substeps == 10; }},
      {"gravity", [](RopeSolverSettings& s, RopeSettings&) { s.gravity.y = NAN; },
       [](const RopeSolver& s, const Rope&) { return s.settings().gravity.y == -9.81f; }},
      {"damping", [](RopeSolverSettings& s, RopeSettings&) { s.damping = -1; },
       [](const RopeSolver& s, const Rope&) { return s.settings().damping == 2; }},
      {"collisionMargin",
       [](RopeSolverSettings& s, RopeSettings&) { s.collisionMargin = INFINITY; },
       [](const RopeSolver& s, const Rope&) { return s.settings().collisionMargin == 0.05f; }},
      {"particleCount", [](RopeSolverSettings&, RopeSettings& r) { r.particleCount = 1; },
       [](const RopeSolver&, const Rope& r) { return r.particleCount() == 48; }},
      {"length", [](RopeSolverSettings&, RopeSettings& r) { r.length = 0; },
       [](const RopeSolver&, const Rope& r) { return r.settings().length == 8; }},
      {"radius", [](RopeSolverSettings&, RopeSettings& r) { r.radius = -0.1f; },
       [](const RopeSolver&, const Rope& r) { return r.radius() == 0.05f; }},
      {"mass", [](RopeSolverSettings&, RopeSettings& r) { r.mass = NAN; },
       [](const RopeSolver&, const Rope& r) { return r.settings().mass == 1; }},
      {"stretchCompliance", [](RopeSolverSettings&, RopeSettings& r) { r.stretchCompliance = -1; },
       [](const RopeSolver&, const Rope& r) { return r.settings().stretchCompliance == 0; }},
      {"bendCompliance", [](RopeSolverSettings&, RopeSettings& r) { r.bendCompliance = -1; },
       [](const RopeSolver&, const Rope& r) { return r.settings().bendCompliance == 0.05f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Each case starts from fresh defaults, so exactly one field is bad.
    RopeSolverSettings solverSettings = ds;
    RopeSettings ropeSettings = dr;
    c.spoil(solverSettings, ropeSettings);
    RopeWorld world(solverSettings);
    Rope& rope = world.MakeRope(ropeSettings, Vec3(0, 5, 0), axis::kRight, "Whip");
    EXPECT_EQ(world.log.Errors(c.field), 1);
    // Together with the check above, this proves that the only error is the one naming the field,
    // so one bad value sets off no second complaint.
    EXPECT_EQ(world.log.Errors(), 1);
    EXPECT_TRUE(c.fellBack(*world.solver, rope));
    // Running the rope shows that the replacement reached the simulation too: a NaN left in
    // gravity or mass could spread into the positions.
    world.Run(0.2f);
    EXPECT_TRUE(AllFinite(rope));
  }
}

TEST(RopeSettingsCheck, ErrorsNameTheRopeByItsPath) {
  RopeSolverSettings s;
  RopeWorld world(s);
  RopeSettings bad;
  bad.radius = 0;
  world.MakeRope(bad, Vec3(0), axis::kRight, "Whip");
  // MakeRope parents the rope to the solver's object, which is where the Solver/ part of the path
  // comes from.
  EXPECT_EQ(world.log.Errors("Rope 'Solver/Whip': radius"), 1);
}

TEST(RopeSettingsCheck, EndNodesLayTheRopeOutBetweenThem) {
  RopeWorld world;
  Transform& a = world.MakeNode("A", Vec3(1, 2, 3));
  Transform& b = world.MakeNode("B", Vec3(1, 2, 9));
  GameObject& object = world.scene.CreateObject("Rope", &world.solverObject->transform());
  // The object is inactive while the rope is added, so the end nodes can be set before activation
  // lays the rope out. On an active object the rope would be set up before SetEnds had named them.
  object.SetActive(false);
  RopeSettings settings;
  settings.particleCount = 13;
  Rope& rope = object.AddComponent<Rope>(settings);
  rope.SetEnds(&a, &b);
  object.SetActive(true);
  // The distance between the nodes, 9 - 3 = 6, replaces the default length of 8. With 13 particles
  // there are 12 links, each 0.5 long.
  EXPECT_FLOAT_EQ(rope.settings().length, 6);
  EXPECT_FLOAT_EQ(rope.linkLength(), 0.5f);
  EXPECT_EQ(rope.positions().front(), a.position());
  EXPECT_LT(glm::length(rope.positions().back() - b.position()), 1e-5f);
}

TEST(RopeSettingsCheck, ParticleMassAndPositionRefuseBadValues) {
  RopeWorld world;
  Rope& rope = world.MakeRope({}, Vec3(0, 5, 0), axis::kRight);
  rope.SetParticleMass(3, -1);
  // The default rope has 48 particles, so index 48 is one past the end.
  rope.SetParticleMass(48, 1);
  rope.SetParticle(2, Vec3(NAN));
  EXPECT_EQ(world.log.Errors("refused"), 3);
  // The refused -1 leaves particle 3 with its even share of the default 1 kg rope.
  EXPECT_NEAR(rope.particleMass(3), 1.0f / 48, 1e-6f);
  rope.SetParticleMass(3, 0);  // immovable
  world.Run(0.5f);
  // Nothing else holds this rope, so particle 3 would fall with the rest if a mass of zero did not
  // fix it in place.
  EXPECT_NEAR(rope.positions()[3].y, 5, 1e-5f);
}

TEST(RopeSettingsCheck, NonFiniteHolderUndoesTheStepInsteadOfPoisoningTheRope) {
  RopeWorld world;
  Rope& rope = world.MakeRope({}, Vec3(0, 5, 0), axis::kRight);
  Transform& hand = world.Hold(rope, {0}, Vec3(0, 5, 0));
  world.Run(0.2f);
  hand.SetPosition(Vec3(NAN, 5, 0));
  world.Run(0.2f);
  EXPECT_TRUE(AllFinite(rope));
  // The bad target stays for 10 steps but is reported once.
  EXPECT_EQ(world.log.Errors("non-finite"), 1);
  hand.SetPosition(Vec3(0, 5, 0));
  world.Run(0.2f);
  // Recovery works because the rope kept its last finite state; one NaN stored in a particle would
  // spread through the links and outlast the repaired target.
  EXPECT_LT(glm::length(rope.positions()[0] - hand.position()), 1e-4f) << "and recovers";
}

// ------------------------------------------------------------------ templates

class RopeTemplate : public ::testing::Test {
 protected:
  // The types must be registered and the root set before a test calls Instantiate, which needs
  // both to find the template and create its components.
  RopeTemplate() : log(scene.log()) {
    auto& types = scene.Module<TypeRegistry>();
    RegisterPhysicsTypes(types);
    RegisterRopeTypes(types);
    scene.Module<Resources>().SetRoot(dir.path());
  }
  void Write(const std::string& name, const std::string& json) {
    // The file gets a .json ending that the Instantiate calls leave out: Write("Whip", ...) is
    // loaded as Prefabs/Whip.
    dir.Write("Prefabs/" + name + ".json", json);
  }

  // Members are built in the order declared, so scene must stay above log, which is made from it.
  Scene scene;
  LogCapture log;
  test_support::ScratchDir dir{"rope-template"};
};

TEST_F(RopeTemplate, TemplateBuildsASolverARopeAndItsHolders) {
  Write("Whip", R"({
    "name": "Solver",
    "components": [ { "type": "RopeSolver", "substeps": 6, "damping": 1.5,
                      "collisionMargin": 0.1, "layerMask": -1, "gravity": [0, -5, 0] } ],
    "children": [
      { "name": "Hand", "transform": { "position": [0, 10, 0] } },
      { "name": "Rope", "transform": { "position": [0, 10, 0], "rotation": [0, 90, 0] },
        "components": [
          { "type": "Rope", "particleCount": 24, "length": 3, "radius": 0.04, "mass": 2,
            "stretchCompliance": 0.001, "bendCompliance": 0.2 },
          { "type": "ParticleAttachment", "particleGroup": [0, 1], "target": "Hand" } ],
        "children": [
          { "name": "End", "components": [
              { "type": "Rigidbody", "isKinematic": false, "useGravity": false },
              { "type": "RopeBodyLink", "rope": "Rope", "particle": -1 } ] } ] } ] })");
  GameObject* root = scene.Module<Resources>().Instantiate("Prefabs/Whip", nullptr);
  // On failure the first log line is shown, as a null result alone gives no reason.
  ASSERT_NE(root, nullptr) << (log.lines().empty() ? "" : log.lines().front().text);
  auto* solver = root->GetComponent<RopeSolver>();
  Rope* rope = root->GetComponentInChildren<Rope>();
  ASSERT_TRUE(solver && rope);
  EXPECT_EQ(solver->settings().substeps, 6);
  EXPECT_FLOAT_EQ(solver->settings().damping, 1.5f);
  EXPECT_FLOAT_EQ(solver->settings().collisionMargin, 0.1f);
  // The template's -1 becomes a mask with all 32 bits set.
  EXPECT_EQ(solver->settings().layerMask, 0xffffffffu);
  EXPECT_EQ(rope->particleCount(), 24);
  EXPECT_FLOAT_EQ(rope->radius(), 0.04f);
  // The rope's mass of 2 is shared evenly among its 24 particles.
  EXPECT_FLOAT_EQ(rope->particleMass(5), 2.0f / 24);
  EXPECT_EQ(rope->solver(), solver);
  // Laid out from the rope's node along its forward axis (turned to +x).
  EXPECT_LT(glm::length(rope->positions().back() - Vec3(3, 10, 0)), 1e-4f);

  for (int i = 0; i < 50; ++i) scene.Tick(0.02f);
  // Each tick of 0.02 s runs one fixed step, so 50 ticks give 50 steps.
  EXPECT_EQ(solver->stepCount(), 50);
  Transform* hand = root->transform().Find("Hand");
  EXPECT_LT(glm::length(rope->positions()[1] - hand->position()), 1e-4f);
  Transform* end = root->transform().Find("Rope/End");
  // The End body is not kinematic, so it follows the last particle instead of holding it.
  EXPECT_LT(glm::length(end->position() - rope->positions().back()), 1e-5f);
  EXPECT_LT(rope->positions().back().y, 9.5f) << "the end swung down";
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(RopeTemplate, MistypedFieldIsAnErrorNamingTheFileAndPlace) {
  Write("Bad",
        R"({ "name": "Solver", "components": [ { "type": "RopeSolver", "substeps": "many" } ] })");
  // One field of the wrong type makes the whole template fail, so the caller gets null and not a
  // solver with default substeps.
  EXPECT_EQ(scene.Module<Resources>().Instantiate("Prefabs/Bad", nullptr), nullptr);
  EXPECT_EQ(log.Errors("Prefabs/Bad"), 1);
  // The place is a path into the JSON: field substeps of the component at index 0.
  EXPECT_EQ(log.Errors("/components/0/substeps"), 1);
}

}  // namespace
}  // namespace engine::rope_test
