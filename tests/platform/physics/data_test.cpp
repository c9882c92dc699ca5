// Reading bodies and colliders from data files through the type registry.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/physics/physics.h"
#include "support/data_only_context.h"

namespace engine {
namespace {

// Drives the type registry the way a data file would: a type name picks a TypeInfo, which adds the
// component to a new object, and each JSON key is looked up as a field whose reader applies the
// value. The tests then check the getters, or the text of the ReadError. The physics types have to
// be registered before the first lookup, which the constructor does.
struct PhysicsDataTest : ::testing::Test {
  PhysicsDataTest() {
    scene.log().SetEchoToStderr(false);
    RegisterPhysicsTypes(types);
  }
  // Adds a component of `type` and reads `fields` into it, as the loader does.
  Component& Read(const std::string& type, const Json& fields) {
    const TypeInfo* info = types.Find(type);
    EXPECT_NE(info, nullptr) << type;
    Component& c = info->addTo(scene.CreateObject("o"));
    test_support::DataOnlyContext ctx(types);
    // Names the source for errors; Child(key) extends the path, so a bad mass is reported at
    // /components/0/mass.
    SourcePlace place{"Prefabs/Test", "/components/0"};
    for (auto& [key, value] : fields.items()) {
      const FieldInfo* field = info->FindField(key);
      // An unknown key is an error rather than being skipped, so a misspelt field cannot pass
      // unnoticed.
      if (!field) throw ReadError(place.Child(key), "unknown field");
      field->read(info->self(c), value, ctx, place.Child(key));
    }
    return c;
  }
  Scene scene;
  TypeRegistry types;
};

TEST_F(PhysicsDataTest, FieldsReachTheComponents) {
  // Read returns the base Component, so the cast is right only while the type name and the target
  // class match; nothing checks it at run time.
  auto& body = static_cast<Rigidbody&>(Read("Rigidbody", Json::parse(R"({
      "mass": 60, "drag": 0.5, "angularDrag": 0, "useGravity": false, "isKinematic": true,
      "velocity": [1, 2, 3], "freezeRotation": [true, false, true]})")));
  EXPECT_EQ(body.mass(), 60);
  EXPECT_EQ(body.drag(), 0.5f);
  EXPECT_FALSE(body.useGravity());
  EXPECT_TRUE(body.isKinematic());
  EXPECT_EQ(body.velocity(), Vec3(1, 2, 3));
  EXPECT_TRUE(body.freezeRotationX() && !body.freezeRotationY() && body.freezeRotationZ());

  auto& capsule = static_cast<CapsuleCollider&>(Read("CapsuleCollider", Json::parse(R"({
      "isTrigger": true, "center": [0, 1.76, 0], "radius": 0.5, "height": 3.5, "direction": 2,
      "layer": 4, "friction": 0, "bounciness": 0.25})")));
  EXPECT_TRUE(capsule.isTrigger());
  EXPECT_EQ(capsule.center(), Vec3(0, 1.76f, 0));
  EXPECT_EQ(capsule.height(), 3.5f);
  EXPECT_EQ(capsule.direction(), 2);
  EXPECT_EQ(capsule.layer(), 4);
  EXPECT_EQ(capsule.friction(), 0);
  EXPECT_EQ(capsule.bounciness(), 0.25f);

  auto& box = static_cast<BoxCollider&>(Read("BoxCollider", Json::parse(R"({"size": [4, 2, 9]})")));
  EXPECT_EQ(box.size(), Vec3(4, 2, 9));
  auto& sphere =
      static_cast<SphereCollider&>(Read("SphereCollider", Json::parse(R"({"radius": 0.3})")));
  EXPECT_EQ(sphere.radius(), 0.3f);
}

TEST_F(PhysicsDataTest, OutOfRangeValuesNameTheFileAndThePlace) {
  struct Case {
    const char* type;
    const char* fields;
    const char* message;  // a fragment of the error
  };
  // The first case checks the file name and the full path; the others match only the end of the
  // path and the message, and the last leaves the wording open.
  for (Case c :
       {Case{"Rigidbody", R"({"mass": 0})",
             "Prefabs/Test at /components/0/mass: must be greater than 0"},
        Case{"Rigidbody", R"({"drag": -1})", "/drag: must be 0 or more"},
        Case{"Rigidbody", R"({"freezeRotation": [true, false]})",
             "/freezeRotation: expected [x, y, z]"},
        Case{"BoxCollider", R"({"size": [1, -2, 1]})", "/size: every component must be 0 or more"},
        Case{"CapsuleCollider", R"({"direction": 3})", "/direction: must be 0 (x), 1 (y) or 2 (z)"},
        Case{"SphereCollider", R"({"layer": 32})", "/layer: must be a layer from 0 to 31"},
        Case{"SphereCollider", R"({"bounciness": 2})", "/bounciness: must be between 0 and 1"},
        Case{"SphereCollider", R"({"radius": "big"})", "/radius"}}) {
    SCOPED_TRACE(c.fields);
    try {
      // Read is expected to throw here, which skips the failure below. Other exception types are
      // not caught by this handler and would fail the test through gtest.
      Read(c.type, Json::parse(c.fields));
      ADD_FAILURE() << "no error";
    } catch (const ReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace engine
