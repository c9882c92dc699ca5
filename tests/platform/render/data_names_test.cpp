// Templates name the module's components and fields by these exact names.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/reflect/reflect.h"
#include "platform/render/render.h"
#include "support/data_only_context.h"

namespace engine {
namespace {

// Adds the named component to `object` and reads `fields` into it.
Component& Read(const TypeRegistry& types, GameObject& object, const std::string& type,
                const Json& fields) {
  // The lookup goes by the data name, so a renamed component stops here with a message instead of
  // a null dereference.
  const TypeInfo* info = types.Find(type);
  if (!info) throw std::runtime_error("no type " + type);
  // The component joins the object before its fields are read, so a call that throws further down
  // still leaves it attached.
  Component& c = info->addTo(object);
  test_support::DataOnlyContext ctx(types);
  for (const auto& [name, value] : fields.items()) {
    // An unknown field throws a plain runtime_error, so it cannot satisfy the ReadError expected
    // for a bad value further down.
    const FieldInfo* field = info->FindField(name);
    if (!field) throw std::runtime_error(type + " has no field " + name);
    // The last argument says where the value came from: the field "mesh" is reported in "test" at
    // "/mesh".
    field->read(info->self(c), value, ctx, {"test", "/" + name});
  }
  return c;
}

TEST(RenderTypes, ComponentsReadFromTheirDataNames) {
  Scene scene;
  scene.log().SetEchoToStderr(false);
  TypeRegistry types;
  RegisterRenderTypes(types);
  GameObject& o = scene.CreateObject("o");

  // Read returns the base class, so the cast is unchecked and must match the type name passed in.
  auto& mesh = static_cast<MeshRenderer&>(Read(
      types, o, "MeshRenderer",
      Json::parse(R"({"mesh": "Capsule", "baseColor": "#ff000080", "emission": [0, 0.5, 0]})")));
  EXPECT_EQ(mesh.mesh, PrimitiveMesh::Capsule);
  // The hex digits are red, green, blue, alpha: ff becomes 1, and 80 is 128, so alpha is 128 /
  // 255, about 0.5.
  EXPECT_EQ(mesh.baseColor, (Color{1, 0, 0, 128 / 255.0f}));
  EXPECT_EQ(mesh.emission.g, 0.5f);

  auto& camera = static_cast<Camera&>(
      Read(types, o, "Camera",
           Json::parse(R"({"fieldOfView": 40, "nearClipPlane": 0.1, "farClipPlane": 300})")));
  EXPECT_EQ(camera.fieldOfView, 40);
  // 0.1 has no exact binary form, hence the tolerant comparison; 40 and 300 are exact.
  EXPECT_FLOAT_EQ(camera.nearClipPlane, 0.1f);
  EXPECT_EQ(camera.farClipPlane, 300);

  auto& light = static_cast<DirectionalLight&>(
      Read(types, o, "DirectionalLight", Json::parse(R"({"color": [1, 1, 0], "intensity": 2})")));
  EXPECT_EQ(light.intensity, 2);

  auto& shadow = static_cast<ContactShadow&>(
      Read(types, o, "ContactShadow",
           Json::parse(R"({"radius": 1, "opacity": 0.3, "maxDistance": 4, "layerMask": 5})")));
  EXPECT_EQ(shadow.layerMask, 5);

  auto& rope = static_cast<RopeRenderer&>(
      Read(types, o, "RopeRenderer",
           Json::parse(R"({"color": [0, 1, 1], "emission": [0, 0, 0], "radius": 0.1})")));
  EXPECT_FLOAT_EQ(rope.radius, 0.1f);

  auto& material = static_cast<ParticleMaterial&>(
      Read(types, o, "ParticleMaterial", Json::parse(R"({"tint": [1, 0, 1], "glow": true})")));
  EXPECT_TRUE(material.glow);

  // The field exists, so the error must come from reading a value that names no mesh.
  EXPECT_THROW(Read(types, o, "MeshRenderer", Json::parse(R"({"mesh": "Cone"})")), ReadError);
  const TypeInfo* look = types.Find("RenderSettings");
  ASSERT_NE(look, nullptr);
  // These fields are looked up by name without reading values, and each miss is reported by name.
  for (const char* field : {"ambientColor", "skyTopColor", "skyHorizonColor", "fog", "fogColor",
                            "fogStartDistance", "fogEndDistance"}) {
    EXPECT_NE(look->FindField(field), nullptr) << field;
  }
}

}  // namespace
}  // namespace engine
