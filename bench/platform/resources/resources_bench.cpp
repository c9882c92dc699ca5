// Template instantiation: a course piece of 100 objects (root, 19 plain
// children, 16 nested 5-object anchors with overrides), 2 to 3 components
// each, with references between siblings and inside every nested anchor.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>

#include "platform/resources/resources.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// The first four fields are filled from a template's JSON through the names registered in Fixture.
// awake isn't registered, so only the Awake callback sets it.
struct Body : Component {
  Vec3 size{1};
  float mass = 1;
  int32_t layer = 0;
  std::string label;
  bool awake = false;
  void Awake() override { awake = true; }
};

// Both references are written in JSON as paths, such as "Post/Light" or "." and have to be
// resolved to objects during instantiation, which is the work the wide benchmark stresses.
struct Link : Component {
  Ref<Transform> to;
  Ref<Body> body;
};

// Has no fields, so it costs a component without any field values to apply.
struct Tag : Component {};

// Five objects: the root, WhipStart, JumpStart, Post, and Light nested under Post. WhipStart links
// to "Post/Light", which is not below WhipStart itself, so the path is written from the anchor's
// root.
const char* kAnchor = R"({
  "transform": { "position": [0, 0, 5], "rotation": [0, 90, 0] },
  "components": [ { "type": "Body", "size": [1, 4, 1] }, { "type": "Link", "to": "Post", "body": "." } ],
  "children": [
    { "name": "WhipStart", "components": [ { "type": "Body", "mass": 2 }, { "type": "Link", "to": "Post/Light" } ] },
    { "name": "JumpStart", "components": [ { "type": "Body", "layer": 3 }, { "type": "Tag" } ] },
    { "name": "Post", "components": [ { "type": "Body" } ],
      "children": [ { "name": "Light", "components": [ { "type": "Body", "label": "lamp" }, { "type": "Tag" } ] } ] } ] })";

// Builds the course JSON. The count is 1 root + 19 plain children + 16 anchors * 5 objects = 100,
// which BM_Instantiate100Objects checks, so a change to either loop or to kAnchor must keep that
// sum or change the check.
std::string CourseText() {
  std::string children;
  for (int i = 0; i < 19; ++i) {
    // Each plain child links to the one before it (Plain5 to Plain4); Plain0 has none before it
    // and uses ".".
    std::string link = i == 0 ? "." : "Plain" + std::to_string(i - 1);
    children += R"({ "name": "Plain)" + std::to_string(i) +
                R"(", "transform": { "position": [0, 0, )" + std::to_string(i * 3) +
                R"(] }, "components": [ { "type": "Body", "size": [4, 2, 9], "label": "floor" },
        { "type": "Link", "to": ")" +
                link + R"(", "body": ")" + link + R"(" } ] },)";
  }
  // The overrides reach into the nested anchor by path: WhipStart's mass goes from 2 to 5, and its
  // link moves from the anchor's own Post/Light to Plain3, a child of the course.
  for (int i = 0; i < 16; ++i) {
    children += R"({ "template": "Prefabs/Bench/Anchor", "name": "Anchor)" + std::to_string(i) +
                R"(", "transform": { "position": [0, 0, )" + std::to_string(60 + i * 10) + R"(] },
        "overrides": { "WhipStart": { "components": { "Body": { "mass": 5 }, "Link": { "to": "Plain3" } } },
                       "Post/Light": { "active": true } } })";
    // JSON allows no trailing comma, so the last anchor gets none. The plain entries above can all
    // end in one because anchors follow them.
    children += i == 15 ? "" : ",";
  }
  return R"({ "components": [ { "type": "Body" }, { "type": "Tag" }, { "type": "Link", "to": "Plain0" } ],
    "children": [ )" +
         children + " ] }";
}

struct Fixture {
  Fixture() {
    scene.log().SetEchoToStderr(false);
    auto& types = scene.Module<TypeRegistry>();
    // The registered names must match the "type" and field names used in the JSON texts.
    types.Component<Body>("Body")
        .Field("size", &Body::size)
        .Field("mass", &Body::mass)
        .Field("layer", &Body::layer)
        .Field("label", &Body::label);
    types.Component<Link>("Link").Field("to", &Link::to).Field("body", &Link::body);
    types.Component<Tag>("Tag");
    // mkdtemp writes the unique name over the X's in place, so it needs this writable string
    // rather than a literal.
    std::string pattern = (fs::temp_directory_path() / "lashline-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    fs::create_directories(root / "Prefabs/Bench");
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // before a benchmark loads it.
    std::ofstream(root / "Prefabs/Bench/Anchor.json") << kAnchor;
    std::ofstream(root / "Prefabs/Bench/Course.json") << CourseText();
    resources.SetRoot(root);
  }
  ~Fixture() { fs::remove_all(root); }

  Scene scene;
  // Bound to a module of scene, so scene must stay declared above it.
  Resources& resources = scene.Module<Resources>();
  fs::path root;
};

// Times building `plan` into the scene; taking the copy down again is not timed.
void InstantiateEachIteration(benchmark::State& state, Fixture& f, const Template& plan) {
  for (auto _ : state) {
    GameObject* instance = f.resources.Instantiate(plan, nullptr);
    benchmark::DoNotOptimize(instance);
    state.PauseTiming();
    // Checked with the timer paused, and before the dereference below.
    if (!instance) {
      state.SkipWithError("instantiation failed");
      break;
    }
    // Removing the copy each time keeps the scene the same size, so later iterations don't run in
    // an ever fuller scene.
    f.scene.Destroy(*instance);
    f.scene.FlushDestroyed();
    state.ResumeTiming();
  }
}

// Loads the template once, before the timed loop, so only instantiation is measured.
void BM_Instantiate100Objects(benchmark::State& state) {
  Fixture f;
  auto course = f.resources.LoadTemplate("Prefabs/Bench/Course");
  if (!course || course->objectCount() != 100) {
    state.SkipWithError("the course template did not load");
    return;
  }
  InstantiateEachIteration(state, f, *course);
  state.counters["objects"] = static_cast<double>(course->objectCount());
}
BENCHMARK(BM_Instantiate100Objects);

// Reading, checking and merging the files (what the cache saves).
void BM_LoadTemplateUncached(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    // Clearing inside the loop makes each load read the files again; its own cost is part of the
    // measured time.
    f.resources.ClearCache();
    auto course = f.resources.LoadTemplate("Prefabs/Bench/Course");
    if (!course) {
      state.SkipWithError("the course template did not load");
      break;
    }
    benchmark::DoNotOptimize(course);
  }
}
BENCHMARK(BM_LoadTemplateUncached);

// A wide level: N plain children under the root, each with a component
// that refers to another child by name. A lookup per reference that scans
// the children makes this quadratic in N; the time per object should stay
// flat as N grows.
void BM_InstantiateWideLevel(benchmark::State& state) {
  Fixture f;
  const int n = static_cast<int>(state.range(0));
  std::string children;
  for (int i = 0; i < n; ++i) {
    // 7919 shares no factor with 1000 or 10000, so every child is named exactly once, in scattered
    // order: with n = 1000, C1 refers to C919 and C2 to C838.
    const std::string other = "C" + std::to_string((i * 7919) % n);
    children += (i ? "," : "") + std::string(R"({ "name": "C)") + std::to_string(i) +
                R"(", "components": [ { "type": "Link", "to": ")" + other + R"(", "body": ")" +
                other + R"(" }, { "type": "Body" } ] })";
  }
  std::ofstream(f.root / "Prefabs/Bench/Wide.json") << R"({ "children": [ )" + children + " ] }";
  auto wide = f.resources.LoadTemplate("Prefabs/Bench/Wide");
  if (!wide) {
    state.SkipWithError("the wide template did not load");
    return;
  }
  InstantiateEachIteration(state, f, *wide);
  // Counts the n children, not the root, so the reported rate can be compared between sizes.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_InstantiateWideLevel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A hostile nest: Block is 20 objects of 250 components, Middle holds 300
// Blocks and Top 300 Middles, 450 million components in all. The load is
// refused at the first copy past the size limits, so it should take
// milliseconds and little memory, not the minutes and gigabytes building it
// would.
void BM_RefuseNestedTemplatesPastTheLimits(benchmark::State& state) {
  Fixture f;
  const auto repeat = [](const std::string& item, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + item;
    return out;
  };
  const auto instances = [](const std::string& path, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
      out += std::string(i ? "," : "") + R"({ "template": ")" + path + R"(", "name": "I)" +
             std::to_string(i) + "\" }";
    return R"({ "children": [ )" + out + " ] }";
  };
  const std::string object =
      R"({ "name": "N", "components": [ )" + repeat(R"({ "type": "Tag" })", 250) + " ] }";
  std::ofstream(f.root / "Prefabs/Bench/Block.json")
      << R"({ "children": [ )" + repeat(object, 20) + " ] }";
  std::ofstream(f.root / "Prefabs/Bench/Middle.json") << instances("Prefabs/Bench/Block", 300);
  std::ofstream(f.root / "Prefabs/Bench/Top.json") << instances("Prefabs/Bench/Middle", 300);
  for (auto _ : state) {
    f.resources.ClearCache();
    auto top = f.resources.LoadTemplate("Prefabs/Bench/Top");
    if (top) {
      state.SkipWithError("the nest was not refused");
      break;
    }
  }
}
BENCHMARK(BM_RefuseNestedTemplatesPastTheLimits)->Unit(benchmark::kMillisecond);

}  // namespace
