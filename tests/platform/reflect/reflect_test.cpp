#include "platform/reflect/reflect.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace engine {
namespace {

enum class EDir { None = -1, Up = 0, Left = 2 };

struct Base : Component {
  float speed = 0;
};
struct Sample : Base {
  bool flag = false;
  int32_t count = 0;
  std::string label;
  Vec3 offset{0};
  Quat turn = Identity();
  Color tint;
  EDir dir = EDir::None;
  std::vector<float> weights;
  Ref<Transform> target;
  std::vector<Ref<Sample>> others;
  int pokes = 0;
  void Poke() { ++pokes; }
};

// Resolves references against a name table, as the template loader would.
struct FakeContext : ReadContext {
  explicit FakeContext(TypeRegistry& r) : types(r) {}
  const TypeRegistry& registry() const override { return types; }
  void DeferReference(const std::string& path, const SourcePlace& place,
                      std::function<void(GameObject&)> assign) override {
    // Only the path, the place for error messages and the setter are kept; the target need not
    // exist yet.
    pending.push_back({path, place, std::move(assign)});
  }
  std::shared_ptr<const void> LoadAsset(std::type_index, const std::string&,
                                        const SourcePlace& at) override {
    throw ReadError(at, "no assets here");
  }
  void Resolve(std::map<std::string, GameObject*> names) {
    // The queue is not emptied afterwards, so a second call goes through the old entries again.
    // The first name missing from the table stops the loop by throwing.
    for (auto& p : pending) {
      auto it = names.find(p.path);
      if (it == names.end()) throw ReadError(p.place, "nothing at '" + p.path + "'");
      p.assign(*it->second);
    }
  }
  struct Pending {
    std::string path;
    SourcePlace place;
    std::function<void(GameObject&)> assign;
  };
  TypeRegistry& types;
  std::vector<Pending> pending;
};

struct ReflectTest : ::testing::Test {
  ReflectTest() {
    scene.log().SetEchoToStderr(false);
    types.Enum<EDir>("EDir", {{"None", -1}, {"Up", 0}, {"Left", 2}});
    // A field inherited from a base is registered through the base's member pointer, as "speed" is
    // here.
    types.Component<Sample>("Sample")
        .Field("speed", &Base::speed)
        .Field("flag", &Sample::flag)
        .Field("count", &Sample::count)
        .Field("label", &Sample::label)
        .Field("offset", &Sample::offset)
        .Field("turn", &Sample::turn)
        .Field("tint", &Sample::tint)
        .Field("dir", &Sample::dir)
        .Field("weights", &Sample::weights)
        .Field("target", &Sample::target)
        .Field("others", &Sample::others)
        .Method("Poke", &Sample::Poke);
  }
  void Read(Sample& s, const char* field, const Json& value) {
    const TypeInfo* info = types.Find("Sample");
    // Goes through the type's own self() to get the object pointer in the form the reader expects.
    // The file and "/field" given here are what an error message will name.
    info->FindField(field)->read(info->self(s), value, ctx,
                                 {"test.json", std::string("/") + field});
  }
  Scene scene;
  TypeRegistry types;
  FakeContext ctx{types};
};

TEST_F(ReflectTest, ReadsEveryFieldForm) {
  auto& o = scene.CreateObject("o");
  auto& s = o.AddComponent<Sample>();
  Read(s, "speed", 9.5);
  Read(s, "flag", true);
  Read(s, "count", 3);
  Read(s, "label", "hi");
  Read(s, "offset", Json::array({1, 2, 3}));
  Read(s, "turn", Json::array({0, 90, 0}));
  Read(s, "tint", "#ff8000");
  Read(s, "dir", "Left");
  Read(s, "weights", Json::array({0.5, 1}));
  EXPECT_FLOAT_EQ(s.speed, 9.5f);
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.label, "hi");
  EXPECT_EQ(s.offset, Vec3(1, 2, 3));
  // A rotation is written as angles in degrees: 90 about y turns forward, +z, to +x.
  EXPECT_NEAR((s.turn * axis::kForward).x, 1, 1e-5);
  // The middle byte of the colour is hex 80, which is 128 of 255.
  EXPECT_NEAR(s.tint.g, 128 / 255.0f, 1e-6);
  EXPECT_EQ(s.dir, EDir::Left);
  EXPECT_EQ(s.weights.size(), 2u);
  // An enum can be given by its number as well as by its name.
  Read(s, "dir", 0);
  EXPECT_EQ(s.dir, EDir::Up);
}

TEST_F(ReflectTest, ReadsHexColoursWithAndWithoutAlpha) {
  auto& s = scene.CreateObject("o").AddComponent<Sample>();
  struct Case {
    const char* text;
    Color want;
  };
  const Case cases[] = {
      {"#000000", {0, 0, 0, 1}},
      {"#FFfF00", {1, 1, 0, 1}},
      {"#ff800040", {1, 128 / 255.0f, 0, 64 / 255.0f}},
      {"#0a0B0c00", {10 / 255.0f, 11 / 255.0f, 12 / 255.0f, 0}},
  };
  for (const Case& c : cases) {
    Read(s, "tint", c.text);
    EXPECT_FLOAT_EQ(s.tint.r, c.want.r) << c.text;
    EXPECT_FLOAT_EQ(s.tint.g, c.want.g) << c.text;
    EXPECT_FLOAT_EQ(s.tint.b, c.want.b) << c.text;
    EXPECT_FLOAT_EQ(s.tint.a, c.want.a) << c.text;
  }
}

TEST_F(ReflectTest, WrongFormsNameTheFileAndThePlace) {
  auto& s = scene.CreateObject("o").AddComponent<Sample>();
  struct Case {
    const char* field;
    Json value;
    const char* fragment;
  };
  const Case cases[] = {
      {"flag", 1, "expected true or false"},
      {"count", 1.5, "expected an integer"},
      {"count", 1e12, "expected an integer"},
      {"speed", "fast", "expected a number"},
      {"offset", Json::array({1, 2}), "expected [x, y, z]"},
      {"tint", "#12345", "expected a colour"},
      // Two hex digits a channel: no sign, space or prefix stands in for one.
      {"tint", "#-1-1-1", "expected a colour"},
      {"tint", "#+1+2+3", "expected a colour"},
      {"tint", "# 1 2 3", "expected a colour"},
      {"tint", "#ff80zz", "expected a colour"},
      {"tint", "#ff8000f", "expected a colour"},
      {"dir", "Sideways", "'Sideways' is not a member of EDir"},
      {"dir", 7, "7 is not a value of EDir"},
      {"weights", 3, "expected an array"},
      {"target", 3, "expected a reference"},
  };
  for (const Case& c : cases) {
    try {
      Read(s, c.field, c.value);
      ADD_FAILURE() << c.field << " accepted " << c.value.dump();
    } catch (const ReadError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("test.json at /"), std::string::npos) << what;
      EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
    }
  }
}

TEST_F(ReflectTest, ReferencesResolveToObjectsTransformsAndComponents) {
  auto& a = scene.CreateObject("a");
  auto& sa = a.AddComponent<Sample>();
  auto& b = scene.CreateObject("b");
  auto& sb = b.AddComponent<Sample>();
  auto& plain = scene.CreateObject("plain");
  Read(sa, "target", "b");
  // A reference may be a bare string or an object with "ref"; both forms are mixed in one array
  // here.
  Read(sa, "others", Json::array({"a", Json{{"ref", "b"}}}));
  ctx.Resolve({{"a", &a}, {"b", &b}, {"plain", &plain}});
  // The field's type decides what a name stands for: "b" gives its Transform here, but its Sample
  // in the list below.
  EXPECT_EQ(sa.target.Get(), &b.transform());
  ASSERT_EQ(sa.others.size(), 2u);
  EXPECT_EQ(sa.others[0].Get(), &sa);
  EXPECT_EQ(sa.others[1].Get(), &sb);

  // Needed because Resolve keeps its entries: the old one for "b" would fail first against the
  // smaller table, with the wrong message.
  ctx.pending.clear();
  Read(sa, "others", Json::array({"plain"}));
  try {
    // Reading the reference succeeded; that the object lacks the component is found out only here.
    ctx.Resolve({{"plain", &plain}});
    ADD_FAILURE();
  } catch (const ReadError& e) {
    EXPECT_NE(std::string(e.what()).find("'plain' has no Sample"), std::string::npos) << e.what();
  }
}

// The readers are copied as the type's list of fields grows: each must keep
// what it captured (the member, the range, the setter), the first as well
// as the last.
struct Tuned : Component {
  float gain = 0;
  int32_t steps = 0;
  std::string name;
  void SetName(const std::string& value) { name = "set " + value; }
};

TEST(ReflectRegistry, ReadersKeepWhatTheyCapturedAsTheFieldsGrow) {
  Scene scene;
  TypeRegistry types;
  auto builder = types.Component<Tuned>("Tuned");
  builder.Field("gain", &Tuned::gain, NumberRange{0, 2, true});
  for (int i = 0; i < 40; ++i) builder.Field("steps" + std::to_string(i), &Tuned::steps);
  builder.Property("name", &Tuned::SetName);
  FakeContext ctx{types};
  auto& tuned = scene.CreateObject("o").AddComponent<Tuned>();
  const TypeInfo* info = types.Find("Tuned");
  const auto read = [&](const char* field, const Json& value) {
    info->FindField(field)->read(info->self(tuned), value, ctx,
                                 {"tuned.json", std::string("/") + field});
  };
  read("gain", 1.5);
  read("steps0", 7);
  read("steps39", 9);
  read("name", "x");
  EXPECT_FLOAT_EQ(tuned.gain, 1.5f);
  EXPECT_EQ(tuned.steps, 9);
  EXPECT_EQ(tuned.name, "set x");
  for (const double outside : {0.0, 2.5}) {
    try {
      read("gain", outside);
      ADD_FAILURE() << outside << " is out of range";
    } catch (const ReadError& e) {
      EXPECT_NE(std::string(e.what()).find("tuned.json at /gain"), std::string::npos) << e.what();
    }
  }
  EXPECT_FLOAT_EQ(tuned.gain, 1.5f);
}

TEST_F(ReflectTest, SendMessageCallsRegisteredMethodsByName) {
  auto& o = scene.CreateObject("o");
  auto& s1 = o.AddComponent<Sample>();
  auto& s2 = o.AddComponent<Sample>();
  // The result is the number of components that were called, one for each Sample on the object. An
  // unknown name gives 0 and is not an error.
  EXPECT_EQ(types.SendMessage(o, "Poke"), 2);
  EXPECT_EQ(types.SendMessage(o, "Nope"), 0);
  EXPECT_EQ(s1.pokes + s2.pokes, 2);
}

}  // namespace
}  // namespace engine
