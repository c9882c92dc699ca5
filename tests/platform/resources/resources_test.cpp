/*
 * Checks how JSON templates and assets become live objects in a scene, and what is logged when
 * they cannot. Test components are registered in the scene's type registry, then each test loads
 * by resource path, either from the data folder beside the sources or from a temporary root that
 * it fills with its own text. Components report waking to a shared journal, and a log capture
 * collects messages, so a test compares the built objects, the journal and the log. Root, log and
 * journal outlive a single load, so loops over many cases install new files and clear the log
 * before each one.
 */
#include "platform/resources/resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include "support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// What the probes did, in order; set by the fixture.
std::vector<std::string>* journal = nullptr;
// Does nothing while no fixture is alive, because the journal pointer is null then. Components can
// therefore call it at any moment, including while a scene is being torn down.
void Note(std::string line) {
  if (journal) journal->push_back(std::move(line));
}

// The defaults matter: a JSON file that leaves out a key must keep the value given here, such as 0
// for laps.
struct Tuning {
  float speed = 1;
  int32_t laps = 0;
  // Points at another asset of the same type. This lets one file share a second one, and lets two
  // files refer to each other to form a cycle.
  AssetPtr<Tuning> fallback;
};

// The values must match the name table in RegisterTestTypes, since templates write the member
// names "Left" and "Right" rather than numbers.
enum class ESide { Left = 0, Right = 1 };

struct Probe;
// Declared ahead because Probe::Awake calls it, while its body needs the complete Probe type to
// read the target.
bool EveryProbeHasItsTarget(const Transform& t);

// Carries one field of each form the tests put in JSON: number, integer, text, vector, enum,
// references to an object, a transform and a component, a list of references, and an asset.
struct Probe : Component {
  float speed = 0;
  int32_t count = 0;
  std::string label;
  Vec3 offset{0};
  ESide side = ESide::Left;
  Ref<GameObject> target;
  Ref<Transform> anchor;
  Ref<Probe> buddy;
  std::vector<Ref<Transform>> path;
  AssetPtr<Tuning> tuning;
  // Written by Awake and left out of the registration, so a template cannot set it and a true
  // value comes from the check at waking time.
  bool instanceCompleteAtAwake = false;

  void Awake() override {
    Note("Awake " + gameObject().name());
    // Starts at the top of the hierarchy rather than at this object, so the first component to
    // wake also looks at siblings and descendants that have not woken yet. With a parent given to
    // Instantiate, the walk would cover the parent's tree as well.
    instanceCompleteAtAwake = EveryProbeHasItsTarget(transform().root());
  }
  void OnEnable() override { Note("OnEnable " + gameObject().name()); }
};

// Walks the tree depth first and stops at the first Probe without a target. An object with no
// Probe passes, so a template that relies on a true result must give a target to each Probe it
// contains.
bool EveryProbeHasItsTarget(const Transform& t) {
  for (Probe* p : t.gameObject().GetComponents<Probe>()) {
    if (!p->target) return false;
  }
  for (Transform* child : t.children()) {
    if (!EveryProbeHasItsTarget(*child)) return false;
  }
  return true;
}

// Has no fields and writes nothing to the journal, which makes it suitable for checking lookup,
// the enabled flag and large component counts without affecting the waking order.
struct Marker : Component {};

// Instantiates another template from its own Awake.
struct Spawner : Component {
  // The path is a registered field while the resulting pointer is not. The pointer stays null if
  // Awake has not run or the inner Instantiate failed, so a non-null value shows that both worked.
  std::string spawn;
  GameObject* spawned = nullptr;
  // Calls back into the same Resources module while the outer Instantiate is still waking its
  // objects, so the module has to tolerate being re-entered here.
  void Awake() override { spawned = scene().Module<Resources>().Instantiate(spawn, &transform()); }
};

// Kept apart from the fixture because a registry belongs to one scene: the test with a second
// scene must call this again for that scene. The strings are the names JSON uses, so renaming one
// breaks the data files and the expected messages.
void RegisterTestTypes(TypeRegistry& types) {
  types.Enum<ESide>("ESide", {{"Left", 0}, {"Right", 1}});
  types.Component<Probe>("Probe")
      .Field("speed", &Probe::speed)
      .Field("count", &Probe::count)
      .Field("label", &Probe::label)
      .Field("offset", &Probe::offset)
      .Field("side", &Probe::side)
      .Field("target", &Probe::target)
      .Field("anchor", &Probe::anchor)
      .Field("buddy", &Probe::buddy)
      .Field("path", &Probe::path)
      .Field("tuning", &Probe::tuning);
  types.Component<Marker>("Marker");
  types.Component<Spawner>("Spawner").Field("spawn", &Spawner::spawn);
  // Registered as a plain type, so it can be read as an asset but is refused as a component; one
  // of the bad-content rows depends on that difference.
  types.Plain<Tuning>("Tuning")
      .Field("speed", &Tuning::speed)
      .Field("laps", &Tuning::laps)
      .Field("fallback", &Tuning::fallback);
}

// Derived from the path the compiler recorded for this source, so the data folder has to be still
// present at that place when the tests run.
const fs::path kData = fs::path(__FILE__).parent_path() / "data";

class ResourcesTest : public ::testing::Test {
 protected:
  // The body runs after the members below are built, so the scene, its modules and the journal
  // vector already exist. Types are registered before any test can load a template that names
  // them.
  ResourcesTest() {
    journal = &notes;
    RegisterTestTypes(scene.Module<TypeRegistry>());
    resources.SetRoot(kData);
  }
  // Detaches the journal before the members are destroyed. The vector is declared after the scene
  // and so dies first; a note written during the scene's teardown would otherwise go to a dead
  // vector.
  ~ResourcesTest() override { journal = nullptr; }

  // Writes `files` (resource path -> text) under a fresh root and uses it.
  void UseFiles(const std::map<std::string, std::string>& files) {
    // The new directory is created before the assignment releases the old one, so the two exist
    // together for a moment and must have different paths.
    scratch = std::make_unique<test_support::ScratchDir>("resources");
    temp = scratch->path();
    // The root is a subfolder of the scratch folder, which leaves room for a file that exists on
    // disk but lies outside the root.
    fs::path root = temp / "assets";
    fs::create_directories(root);
    // Keys carry no extension, just like resource paths: "Prefabs/Bad" becomes
    // assets/Prefabs/Bad.json.
    for (const auto& [path, text] : files) Write(root / (path + ".json"), text);
    // Loops reuse a path such as "Prefabs/Bad" with different text each time, so they depend on a
    // new root not answering with what was loaded under the previous one.
    resources.SetRoot(root);
  }
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // Binary mode keeps carriage returns and NUL bytes exactly as given, which the expected
    // columns count on. The temporary stream closes at the end of the statement, so the file is
    // complete before anything loads it.
    std::ofstream(file, std::ios::binary) << text;
  }
  // Returns the raw bytes without newline translation; a file that cannot be opened gives an empty
  // string.
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Throws instead of returning null so that calls can be chained and compared by address in one
  // expression; GoogleTest reports the exception as a failure of that test. The path may have
  // several steps, as in "Post/Light".
  static GameObject& Child(GameObject& o, std::string_view path) {
    Transform* t = o.transform().Find(path);
    if (!t) throw std::runtime_error("no child " + std::string(path));
    return t->gameObject();
  }
  // The tests index this list to tell two Probes on one object apart, so its order has to follow
  // the order of the components in the file.
  static std::vector<Probe*> Probes(GameObject& o) { return o.GetComponents<Probe>(); }

  // Declared first because the members below are initialised from it, and destroyed last because
  // they refer to it. Moving it down would make them use a scene that is not built yet.
  Scene scene;
  Resources& resources = scene.Module<Resources>();
  LogCapture log{scene.log()};
  std::vector<std::string> notes;
  std::unique_ptr<test_support::ScratchDir> scratch;
  fs::path temp;  // the scratch folder, above the root
};

// Compares each axis with an absolute tolerance, since positions and directions that went through
// a rotation carry rounding. Values copied straight from JSON are compared exactly instead.
void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// ------------------------------------------------------------ the format

TEST_F(ResourcesTest, BuildsNodesComponentsNestedTemplatesAndOverrides) {
  auto gap = resources.LoadTemplate("Prefabs/Gap");
  ASSERT_TRUE(gap) << ::testing::PrintToString(log.lines().size());
  EXPECT_EQ(gap->name(), "Gap");
  EXPECT_EQ(gap->objectCount(), 11u);  // root, Floor, 2 x (Anchor, WhipStart, Post, Light), Flag

  // This overload takes a loaded template, while others in these tests pass a path. With a null
  // parent the instance becomes a root of the scene.
  GameObject* root = resources.Instantiate(*gap, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(log.Errors(), 0);
  EXPECT_EQ(root->name(), "Gap");
  EXPECT_EQ(root->tag(), "Course");
  EXPECT_TRUE(root->keepAcrossLoads());
  ExpectNear(root->transform().localPosition(), {1, 2, 3});
  ExpectNear(root->transform().localScale(), {2, 2, 2});

  Probe& probe = *root->GetComponent<Probe>();
  EXPECT_FLOAT_EQ(probe.speed, 9.5f);
  EXPECT_EQ(probe.count, 3);
  EXPECT_EQ(probe.label, "gap");
  EXPECT_EQ(probe.offset, Vec3(1, 2, 3));
  EXPECT_EQ(probe.side, ESide::Right);
  ASSERT_NE(root->GetComponent<Marker>(), nullptr);
  EXPECT_FALSE(root->GetComponent<Marker>()->enabled());

  // Fatal, because the three GetChild calls below need these indices to exist. They also pin the
  // order of children to the order in the file.
  ASSERT_EQ(root->transform().childCount(), 3);
  EXPECT_EQ(root->transform().GetChild(0)->gameObject().name(), "Floor");
  EXPECT_EQ(root->transform().GetChild(1)->gameObject().name(), "Near");
  EXPECT_EQ(root->transform().GetChild(2)->gameObject().name(), "Far");
  EXPECT_FALSE(Child(*root, "Floor").activeSelf());

  // The nested template as written, renamed by the instance node.
  GameObject& near = Child(*root, "Near");
  EXPECT_EQ(near.tag(), "Anchor");
  EXPECT_NE(near.GetComponent<Marker>(), nullptr);
  ExpectNear(near.transform().localPosition(), {0, 0, 5});
  // Rotates a vector instead of comparing quaternions, because a quaternion and its negation
  // describe the same rotation. Forward turning into right is a quarter turn about y.
  ExpectNear(near.transform().localRotation() * axis::kForward, axis::kRight);
  EXPECT_EQ(Child(near, "WhipStart").GetComponent<Probe>()->label, "whip");
  EXPECT_TRUE(Child(near, "Post/Light").activeSelf());

  // The overridden copy: partial transform, fields, Type#1, added parts.
  GameObject& far = Child(*root, "Far");
  EXPECT_EQ(far.tag(), "FarAnchor");
  // The override gives a new position, 40 instead of 5 along z, and no rotation. The next check
  // shows that a key left out of an overridden transform keeps the nested template's value.
  ExpectNear(far.transform().localPosition(), {0, 0, 40});
  ExpectNear(far.transform().localRotation() * axis::kForward, axis::kRight);
  EXPECT_EQ(Child(far, "WhipStart").GetComponent<Probe>()->label, "far whip");
  GameObject& farLight = Child(far, "Post/Light");
  EXPECT_FALSE(farLight.activeSelf());
  // Fatal, so that index 1 below is valid. The number in a key such as Probe#1 counts from zero
  // among components of that type, hence it selects the second Probe.
  ASSERT_EQ(Probes(farLight).size(), 2u);
  EXPECT_EQ(Probes(farLight)[0]->label, "first");
  EXPECT_EQ(Probes(farLight)[1]->label, "second far");
  // The two are the Marker that came with the nested template and the Probe added by the outer
  // file.
  ASSERT_EQ(far.components().size(), 2u);
  EXPECT_EQ(far.GetComponent<Probe>()->label, "added");
  // The added child comes after the nested template's own two, at index 2.
  ASSERT_EQ(far.transform().childCount(), 3);
  EXPECT_EQ(far.transform().GetChild(2)->gameObject().name(), "Flag");
}

TEST_F(ResourcesTest, ReferencesStartAtTheRootOfTheFileTheyAreWrittenIn) {
  GameObject* root = resources.Instantiate("Prefabs/Gap", nullptr);
  ASSERT_NE(root, nullptr);
  GameObject& near = Child(*root, "Near");
  GameObject& far = Child(*root, "Far");

  // Written in Gap.json: paths from Gap's root.
  Probe& probe = *root->GetComponent<Probe>();
  // Compared by address: each copy of the nested template has its own WhipStart, so an equal name
  // would not show that the right copy was chosen.
  EXPECT_EQ(probe.target.Get(), &Child(*root, "Near/WhipStart"));
  ASSERT_EQ(probe.path.size(), 3u);
  EXPECT_EQ(probe.path[0].Get(), &near.transform());
  EXPECT_EQ(probe.path[1].Get(), &Child(*root, "Far/Post/Light").transform());
  EXPECT_EQ(probe.path[2].Get(), &root->transform());

  // Written in Anchor.json: paths from each copy's own root.
  Probe& nearWhip = *Child(near, "WhipStart").GetComponent<Probe>();
  // The target is "." in Anchor.json, which means the root of this copy and not the root of the
  // whole instance.
  EXPECT_EQ(nearWhip.target.Get(), &near);
  EXPECT_EQ(nearWhip.anchor.Get(), &Child(near, "Post").transform());
  // These repeat the check in the second copy, where a reference that resolved to the first copy
  // would give a different address.
  EXPECT_EQ(Probes(Child(far, "Post/Light"))[0]->target.Get(), &Child(far, "Post"));
  EXPECT_EQ(Probes(Child(far, "Post/Light"))[1]->target.Get(), &far);

  // An override, an added component and an added child are written in
  // Gap.json, so they start at Gap's root even inside the Far copy.
  Probe& farWhip = *Child(far, "WhipStart").GetComponent<Probe>();
  EXPECT_EQ(farWhip.anchor.Get(), &Child(*root, "Floor").transform());
  EXPECT_EQ(farWhip.target.Get(), &far);  // not overridden: still Anchor.json's "."
  EXPECT_EQ(far.GetComponent<Probe>()->target.Get(), &near);
  EXPECT_EQ(Child(far, "Flag").GetComponent<Probe>()->target.Get(), &Child(far, "Post"));
}

TEST_F(ResourcesTest, AssetFieldsShareTheCachedAsset) {
  GameObject* root = resources.Instantiate("Prefabs/Gap", nullptr);
  ASSERT_NE(root, nullptr);
  AssetPtr<Tuning> tuning = resources.LoadAsset<Tuning>("Configs/Tuning");
  ASSERT_TRUE(tuning);
  EXPECT_FLOAT_EQ(tuning->speed, 12.5f);
  EXPECT_EQ(tuning->laps, 3);
  // Compares pointers, not contents. The field was filled during Instantiate and LoadAsset ran
  // afterwards, so equality means the later call returned the object already held by the
  // component.
  EXPECT_EQ(root->GetComponent<Probe>()->tuning, tuning);
}

TEST_F(ResourcesTest, ACachedTemplateSurvivesItsTypesBeingExtended) {
  // Loaded before the registry changes, and that order is the point: whatever the template
  // remembers about Probe's fields must still hold once the field table has moved.
  auto gap = resources.LoadTemplate("Prefabs/Gap");
  ASSERT_TRUE(gap);
  auto probe = scene.Module<TypeRegistry>().Component<Probe>("Probe");
  // All 64 extra names refer to the same member as "count". The template mentions none of them, so
  // count must still come out as 3.
  for (int i = 0; i < 64; ++i)
    probe.Field("extra" + std::to_string(i), &Probe::count);  // regrows the field table
  GameObject* root = resources.Instantiate(*gap, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetComponent<Probe>()->label, "gap");
  EXPECT_EQ(root->GetComponent<Probe>()->count, 3);
}

// ------------------------------------------------------------ naming and pose

TEST_F(ResourcesTest, AnInstanceCarriesExactlyTheTemplateName) {
  // Two instances of one template, so any suffix or numbering added to keep names apart would show
  // up.
  GameObject* first = resources.Instantiate("Prefabs/World/World", nullptr);
  GameObject* second = resources.Instantiate("Prefabs/World/World", nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->name(), "World");
  EXPECT_EQ(second->name(), "World");
  EXPECT_EQ(scene.FindAll("World").size(), 2u);
  EXPECT_EQ(scene.Find("World"), first);  // the older one
  // The instances have separate children; nothing from the template is shared as a live object.
  EXPECT_NE(&Child(*first, "Stage"), &Child(*second, "Stage"));

  // The file holds an empty object, so the name has to come from the last segment of the path,
  // brackets included. The call also switches the root, so the earlier data files cannot be
  // reached after it.
  UseFiles({{"Prefabs/[TouchInput]", "{}"}});
  GameObject* input = resources.Instantiate("Prefabs/[TouchInput]", nullptr);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->name(), "[TouchInput]");
}

TEST_F(ResourcesTest, TheTemplatePoseIsRelativeToTheParent) {
  // The parent has position, rotation and scale all different from the identity, so leaving out
  // any one of them would change the world positions expected below.
  GameObject& parent = scene.CreateObject("Parent");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetRotation(Euler(0, 180, 0));
  parent.transform().SetLocalScale({2, 2, 2});

  GameObject* anchor = resources.Instantiate("Prefabs/Course/Anchor", &parent.transform());
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->transform().parent(), &parent.transform());
  // Local (0, 0, 5) turned 180 degrees and doubled; 180 + 90 degrees about y.
  ExpectNear(anchor->transform().localPosition(), {0, 0, 5});
  // Scaling by 2 turns (0, 0, 5) into (0, 0, 10), the half turn makes it (0, 0, -10), and adding
  // the parent's position gives (10, 0, -10).
  ExpectNear(anchor->transform().position(), {10, 0, -10});
  // The angles add up to 270 degrees about y, which carries forward to (-1, 0, 0), the opposite of
  // the quarter turn seen without a parent.
  ExpectNear(anchor->transform().forward(), {-1, 0, 0});
  // A grandchild passes through both transforms. It shares x and z with the anchor, and its height
  // of 2 in the world already includes the parent's doubling.
  ExpectNear(Child(*anchor, "WhipStart").transform().position(), {10, 2, -10});
}

// ------------------------------------------------------------ waking

TEST_F(ResourcesTest, NothingWakesBeforeTheWholeInstanceIsWired) {
  // The root's target is C, the last node in the file. If waking were mixed with building, the
  // root's Awake would run before C existed and record an incomplete instance.
  UseFiles({{"Prefabs/Chain", R"({
    "components": [ { "type": "Probe", "target": "B/C" } ],
    "children": [
      { "name": "A", "components": [ { "type": "Probe", "target": "B" } ] },
      { "name": "B", "children": [
        { "name": "C", "components": [ { "type": "Probe", "target": "." } ] } ] } ] })"}});
  GameObject* root = resources.Instantiate("Prefabs/Chain", nullptr);
  ASSERT_NE(root, nullptr);
  // Every Awake, the first included, saw every reference of the instance set.
  for (GameObject* o : {root, &Child(*root, "A"), &Child(*root, "B/C")}) {
    EXPECT_TRUE(o->GetComponent<Probe>()->instanceCompleteAtAwake) << o->name();
    EXPECT_TRUE(o->GetComponent<Probe>()->isActiveAndEnabled()) << o->name();
  }
  // Awake and OnEnable come as a pair for each object, parents before children and siblings in
  // file order. B has no Probe, so it leaves no entry between A and C.
  EXPECT_THAT(notes, ::testing::ElementsAre("Awake Chain", "OnEnable Chain", "Awake A",
                                            "OnEnable A", "Awake C", "OnEnable C"));
}

TEST_F(ResourcesTest, InactiveNodesWakeWhenActivated) {
  // The reference is still resolved while the node is inactive; only the waking is put off.
  UseFiles({{"Prefabs/Sleeper", R"({ "children": [
    { "name": "Off", "active": false, "components": [ { "type": "Probe", "target": "." } ] } ] })"}});
  GameObject* root = resources.Instantiate("Prefabs/Sleeper", nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(notes.empty());
  // Both calls happen inside SetActive, without a scene tick, so the journal can be checked
  // straight away.
  Child(*root, "Off").SetActive(true);
  EXPECT_THAT(notes, ::testing::ElementsAre("Awake Off", "OnEnable Off"));
}

TEST_F(ResourcesTest, AnAwakeMayInstantiateAnotherTemplate) {
  UseFiles(
      {{"Prefabs/Host", R"({ "components": [ { "type": "Spawner", "spawn": "Prefabs/World" } ] })"},
       {"Prefabs/World", R"({ "components": [ { "type": "Probe", "target": "." } ] })"}});
  GameObject* host = resources.Instantiate("Prefabs/Host", nullptr);
  ASSERT_NE(host, nullptr);
  // Non-null here means the inner instantiation had returned by the time the outer one did.
  GameObject* world = host->GetComponent<Spawner>()->spawned;
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->transform().parent(), &host->transform());
  // Objects created during another object's Awake must be fully awake too, not left waiting
  // because the outer call was still in progress.
  EXPECT_TRUE(world->GetComponent<Probe>()->isActiveAndEnabled());
  EXPECT_EQ(log.Errors(), 0);
}

// ------------------------------------------------------------ failures

TEST_F(ResourcesTest, AFailedInstanceLeavesNothingBehind) {
  // Fails at the very end (the last reference), after every object exists.
  UseFiles({{"Prefabs/Broken", R"({ "name": "World",
    "components": [ { "type": "Probe", "target": "." } ],
    "children": [ { "name": "Stage", "components": [ { "type": "Probe", "target": "Nowhere" } ] } ] })"}});
  GameObject& parent = scene.CreateObject("Parent");
  // Taken after the parent is created, so the count to return to includes it.
  size_t before = scene.objectCount();

  EXPECT_EQ(resources.Instantiate("Prefabs/Broken", &parent.transform()), nullptr);
  // One failed instantiation gives one line, however many objects had been built by then.
  EXPECT_EQ(log.Errors(), 1);
  EXPECT_EQ(parent.transform().childCount(), 0);
  EXPECT_EQ(scene.Find("World"), nullptr);
  EXPECT_EQ(scene.Find("Stage"), nullptr);
  // Gives the scene a frame in which a leftover wake or a postponed destruction would take place,
  // so the two checks after it cover deferred effects as well.
  scene.Tick(1.0f / 60);
  // The streamed operand is evaluated only if the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(notes.empty()) << notes.front();  // no Awake, no OnEnable, ever
  EXPECT_EQ(scene.objectCount(), before);

  // A failure is not cached: a second try reports again.
  EXPECT_EQ(resources.Instantiate("Prefabs/Broken", nullptr), nullptr);
  // The log was not cleared, so this is the earlier line plus the new one.
  EXPECT_EQ(log.Errors(), 2);
}

// Structure, key names, types, nested templates and override paths are refused when loading. Field
// values, references and assets named by fields are examined when instantiating, because a
// reference needs the built objects. A new row has to set atLoad according to that division.
TEST_F(ResourcesTest, EveryKindOfBadContentIsOneLineNamingThePlace) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // the load is "Prefabs/Bad"
    // Problems in the raw text are placed by line and column, those in the parsed document by a
    // JSON Pointer. A pointer writes a slash inside a key as ~1, so the override key "Post/Lamp"
    // appears as Post~1Lamp. A problem with the whole document has just the file name.
    const char* place;                         // the line starts with this
    const char* message;                       // and contains this
    bool atLoad;                               // LoadTemplate already refuses it
  };
  // Left without its closing brace on purpose, so a row can append more fields and then close it.
  // The target "." is valid, which leaves the appended part as the one thing wrong.
  const std::string probe = R"({ "type": "Probe", "target": "." )";
  // Columns start at 1, and a carriage return ends a comment but does not start a new line. In the
  // row with the return, the first 22 characters reach the end of "first", the return is column
  // 23, a space 24, and the repeated key starts at 25. The NUL row passes a length of 36
  // explicitly, since a plain literal would be cut at the NUL in column 23.
  const Case cases[] = {
      {"syntax",
       {{"Prefabs/Bad", "{ \"name\": \"X\",\n  \"tag\": }"}},
       "Prefabs/Bad.json:2:10: ",
       "syntax error while parsing value",
       true},
      {"truncated",
       {{"Prefabs/Bad", "{ \"children\": ["}},
       "Prefabs/Bad.json:1:16: ",
       "unexpected end of input",
       true},
      {"duplicate key",
       {{"Prefabs/Bad", "{ \"tag\": \"a\",\n \"tag\": \"b\" }"}},
       "Prefabs/Bad.json:2:2: ",
       "duplicate key \"tag\"",
       true},
      {"duplicate key after a comment ended by a carriage return",
       {{"Prefabs/Bad", "{ \"tag\": \"a\", // first\r \"tag\": \"b\" }"}},
       "Prefabs/Bad.json:1:25: ",
       "duplicate key \"tag\"",
       true},
      {"a NUL byte, where the parser would stop reading",
       {{"Prefabs/Bad", std::string("{ \"tag\": \"a\", // first\0 \"tag\": \"b\" }", 36)}},
       "Prefabs/Bad.json:1:23: ",
       "a NUL byte",
       true},
      {"deep value after a comment ended by a carriage return",
       {{"Prefabs/Bad", "{ // note\r \"components\": [ { \"type\": " + std::string(1'000'000, '[') +
                            std::string(1'000'000, ']') + " } ] }"}},
       "Prefabs/Bad.json:1:",
       "nested deeper than 128 levels",
       true},
      {"number beyond a double",
       {{"Prefabs/Bad", "{ \"transform\": {\n  \"position\": [0, 1e400, 0] } }"}},
       "Prefabs/Bad.json:2:19: ",
       "number too large for a double",
       true},
      {"number beyond a float",
       {{"Prefabs/Bad", R"({ "transform": { "position": [0, -1e39, 0] } })"}},
       "Prefabs/Bad.json at /transform/position/1: ",
       "too large",
       true},
      {"not an object",
       {{"Prefabs/Bad", "[1, 2]"}},
       "Prefabs/Bad.json: ",
       "a template is a JSON object",
       true},
      {"unknown node key",
       {{"Prefabs/Bad", R"({ "colour": "red" })"}},
       "Prefabs/Bad.json at /colour: ",
       "unknown key \"colour\"",
       true},
      {"unknown transform key",
       {{"Prefabs/Bad", R"({ "transform": { "pos": [0, 0, 0] } })"}},
       "Prefabs/Bad.json at /transform/pos: ",
       "unknown key \"pos\"",
       true},
      {"wrong node value",
       {{"Prefabs/Bad", R"({ "children": [ { "name": "A", "active": "yes" } ] })"}},
       "Prefabs/Bad.json at /children/0/active: ",
       "expected true or false, found a string",
       true},
      {"wrong rotation",
       {{"Prefabs/Bad", R"({ "transform": { "rotation": [0, 90] } })"}},
       "Prefabs/Bad.json at /transform/rotation: ",
       "expected Euler angles",
       true},
      {"child without a name",
       {{"Prefabs/Bad", R"({ "children": [ {} ] })"}},
       "Prefabs/Bad.json at /children/0: ",
       "a child needs a \"name\"",
       true},
      {"unknown component type",
       {{"Prefabs/Bad", R"({ "components": [ { "type": "Prob" } ] })"}},
       "Prefabs/Bad.json at /components/0/type: ",
       "unknown component type \"Prob\"",
       true},
      {"plain type as component",
       {{"Prefabs/Bad", R"({ "components": [ { "type": "Tuning" } ] })"}},
       "Prefabs/Bad.json at /components/0/type: ",
       "\"Tuning\" is not a component type",
       true},
      {"unknown field",
       {{"Prefabs/Bad", R"({ "components": [ { "type": "Probe", "sped": 1 } ] })"}},
       "Prefabs/Bad.json at /components/0/sped: ",
       "Probe has no field \"sped\"",
       true},
      {"wrong field form",
       {{"Prefabs/Bad", R"({ "children": [ { "name": "A", "components": [ )" + probe +
                            R"(, "offset": [1, 2] } ] } ] })"}},
       "Prefabs/Bad.json at /children/0/components/0/offset: ",
       "expected [x, y, z], found an array of 2",
       false},
      {"wrong enum member",
       {{"Prefabs/Bad", "{ \"components\": [ " + probe + ", \"side\": \"Up\" } ] }"}},
       "Prefabs/Bad.json at /components/0/side: ",
       "'Up' is not a member of ESide",
       false},
      {"reference finds nothing",
       {{"Prefabs/Bad", R"({ "components": [ { "type": "Probe", "target": "Gone" } ] })"}},
       "Prefabs/Bad.json at /components/0/target: ",
       "reference \"Gone\" finds nothing",
       false},
      {"reference lacks the component",
       {{"Prefabs/Bad",
         "{ \"components\": [ " + probe +
             ", \"buddy\": \"Plain\" } ], \"children\": [ { \"name\": \"Plain\" } ] }"}},
       "Prefabs/Bad.json at /components/0/buddy: ",
       "'Plain' has no Probe",
       false},
      {"vector element reference",
       {{"Prefabs/Bad", "{ \"components\": [ " + probe + ", \"path\": [\".\", \"Gone\"] } ] }"}},
       "Prefabs/Bad.json at /components/0/path/1: ",
       "reference \"Gone\" finds nothing",
       false},
      {"missing asset",
       {{"Prefabs/Bad", "{ \"components\": [ " + probe + ", \"tuning\": \"Configs/Gone\" } ] }"}},
       "Prefabs/Bad.json at /components/0/tuning: ",
       "no asset \"Configs/Gone\"",
       false},
      {"malformed asset",
       {{"Prefabs/Bad", "{ \"components\": [ " + probe + ", \"tuning\": \"Configs/T\" } ] }"},
        {"Configs/T", R"({ "laps": 1.5 })"}},
       "Configs/T.json at /laps: ",
       "expected an integer",
       false},
      {"missing nested template",
       {{"Prefabs/Bad", R"({ "children": [ { "template": "Prefabs/Gone" } ] })"}},
       "Prefabs/Bad.json at /children/0/template: ",
       "no template \"Prefabs/Gone\"",
       true},
      {"nested path with extension",
       {{"Prefabs/Bad", R"({ "children": [ { "template": "Prefabs/A.json" } ] })"}},
       "Prefabs/Bad.json at /children/0/template: ",
       "(resource paths have no extension)",
       true},
      {"nested path leaving the root",
       {{"Prefabs/Bad", R"({ "children": [ { "template": "../Secret" } ] })"}},
       "Prefabs/Bad.json at /children/0/template: ",
       "bad resource path \"../Secret\": \"..\" is not allowed",
       true},
      {"malformed nested template",
       {{"Prefabs/Bad", R"({ "children": [ { "template": "Prefabs/Inner" } ] })"},
        {"Prefabs/Inner", R"({ "tag": 7 })"}},
       "Prefabs/Inner.json at /tag: ",
       "expected a string, found an integer",
       true},
      {"bad field inside a nested template",
       {{"Prefabs/Bad", R"({ "children": [ { "template": "Prefabs/Inner" } ] })"},
        {"Prefabs/Inner", "{ \"components\": [ " + probe + ", \"count\": \"many\" } ] }"}},
       "Prefabs/Inner.json at /components/0/count: ",
       "expected an integer",
       false},
      {"nesting cycle",
       {{"Prefabs/Bad", R"({ "children": [ { "template": "Prefabs/B" } ] })"},
        {"Prefabs/B", R"({ "children": [ { "template": "Prefabs/Bad" } ] })"}},
       "Prefabs/B.json at /children/0/template: ",
       "template cycle: Prefabs/Bad includes Prefabs/B includes Prefabs/Bad",
       true},
      {"self inclusion",
       {{"Prefabs/Bad", R"({ "template": "Prefabs/Bad" })"}},
       "Prefabs/Bad.json at /template: ",
       "template cycle: Prefabs/Bad includes Prefabs/Bad",
       true},
      {"children on an instance node",
       {{"Prefabs/Bad", R"({ "children": [ { "template": "Prefabs/Inner", "children": [] } ] })"},
        {"Prefabs/Inner", "{}"}},
       "Prefabs/Bad.json at /children/0/children: ",
       "through \"overrides\"",
       true},
      {"override of a missing node",
       {{"Prefabs/Bad",
         R"({ "children": [ { "template": "Prefabs/Inner", "overrides": { "Post/Lamp": {} } } ] })"},
        {"Prefabs/Inner", R"({ "children": [ { "name": "Post" } ] })"}},
       "Prefabs/Bad.json at /children/0/overrides/Post~1Lamp: ",
       "no object \"Post/Lamp\" in Prefabs/Inner",
       true},
      {"unknown override key",
       {{"Prefabs/Bad",
         R"({ "template": "Prefabs/Inner", "overrides": { ".": { "visible": false } } })"},
        {"Prefabs/Inner", "{}"}},
       "Prefabs/Bad.json at /overrides/./visible: ",
       "unknown key \"visible\"",
       true},
      {"override of a missing second component",
       {{"Prefabs/Bad",
         R"({ "template": "Prefabs/Inner", "overrides": { ".": { "components": { "Probe#1": {} } } } })"},
        {"Prefabs/Inner", "{ \"components\": [ " + probe + " } ] }"}},
       "Prefabs/Bad.json at /overrides/./components/Probe#1: ",
       "has no Probe#1 (it has 1)",
       true},
      {"override of an unknown field",
       {{"Prefabs/Bad",
         R"({ "template": "Prefabs/Inner", "overrides": { ".": { "components": { "Probe": { "sped": 1 } } } } })"},
        {"Prefabs/Inner", "{ \"components\": [ " + probe + " } ] }"}},
       "Prefabs/Bad.json at /overrides/./components/Probe/sped: ",
       "Probe has no field \"sped\"",
       true},
      {"overridden reference finds nothing",
       {{"Prefabs/Bad",
         R"({ "children": [ { "template": "Prefabs/Inner", "overrides": { ".": { "components": { "Probe": { "target": "Post" } } } } } ] })"},
        {"Prefabs/Inner",
         "{ \"components\": [ " + probe + " } ], \"children\": [ { \"name\": \"Post\" } ] }"}},
       // Written in the outer file, so it starts at the outer root, which has no
       // child "Post" (the inner root has): the outer file is named.
       "Prefabs/Bad.json at /children/0/overrides/./components/Probe/target: ",
       "reference \"Post\" finds nothing",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces the root for each row, so files from an earlier row cannot satisfy a nested path in
    // this one.
    UseFiles(c.files);
    log.Clear();
    notes.clear();
    // Rows with atLoad set go through two attempts. The log is cleared in between, so the
    // Instantiate below must report the same place again instead of failing silently on a
    // remembered result.
    if (c.atLoad) {
      EXPECT_EQ(resources.LoadTemplate("Prefabs/Bad"), nullptr);
      // Fatal, because the lines after it index the log. It leaves the whole test, so the
      // remaining rows are not run once one row logs the wrong number of lines.
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
      EXPECT_THAT(log.lines()[0].text, StartsWith(c.place));
      EXPECT_THAT(log.lines()[0].text, HasSubstr(c.message));
      log.Clear();
    }
    EXPECT_EQ(resources.Instantiate("Prefabs/Bad", nullptr), nullptr);
    // Exactly one line also means Instantiate adds no message of its own on top of the one from
    // loading.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_THAT(log.lines()[0].text, StartsWith(c.place));
    EXPECT_THAT(log.lines()[0].text, HasSubstr(c.message));
    // Objects of a half-built instance may still be waiting for destruction, so they are flushed
    // before counting. This test creates no objects itself, hence the expected 0.
    scene.FlushDestroyed();
    EXPECT_EQ(scene.objectCount(), 0u);
    EXPECT_TRUE(notes.empty());
  }
}

TEST_F(ResourcesTest, ResourcePathsCannotLeaveTheRoot) {
  // The file exists so that spellings such as "Prefabs//World" or "./Prefabs/World", which a file
  // system would accept, are seen to be refused for their form and not because nothing is there.
  UseFiles({{"Prefabs/World", "{}"}});
  Write(temp / "Secret.json", "{}");  // beside the root: must stay unreachable
  struct Case {
    // A string rather than a literal, because the absolute path is put together at run time from
    // the scratch folder.
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"../Secret", "\"..\" is not allowed"},
      {"Prefabs/../../Secret", "\"..\" is not allowed"},
      {(temp / "Secret").string(), "absolute paths are not allowed"},
      {"Prefabs\\World", "backslashes are not allowed"},
      {"Prefabs//World", "empty segments"},
      {"Prefabs/World/", "empty segments"},
      {"./Prefabs/World", "\".\" segments are not allowed"},
      {"Prefabs/Wor\nld", "control characters are not allowed"},
      {"", "the path is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    log.Clear();
    EXPECT_FALSE(resources.Exists(c.path));
    EXPECT_EQ(resources.LoadTemplate(c.path), nullptr);
    EXPECT_EQ(resources.LoadAsset<Tuning>(c.path), nullptr);
    // LoadTemplate and LoadAsset each report once, while Exists answers false without a message.
    // That makes two lines for three calls.
    ASSERT_EQ(log.Errors(), 2);
    EXPECT_THAT(log.lines()[0].text, StartsWith("bad resource path"));
    EXPECT_THAT(log.lines()[0].text, HasSubstr(c.reason));
  }
  log.Clear();
  EXPECT_TRUE(resources.Exists("Prefabs/World"));
  EXPECT_FALSE(resources.Exists("Prefabs/Nothing"));
  EXPECT_EQ(resources.LoadTemplate("Prefabs/Nothing"), nullptr);
  EXPECT_EQ(log.lines().size(), 0u);  // missing: the caller reports
  // Instantiate by path is itself the caller that has to report a missing template, so it returns
  // null with one line, unlike the silent LoadTemplate before it.
  EXPECT_EQ(resources.Instantiate("Prefabs/Nothing", nullptr), nullptr);
  EXPECT_EQ(log.Errors("no template \"Prefabs/Nothing\""), 1);
}

// What a resource path may find on disk: nothing (the caller reports), or
// something that is not a readable file, which is one line naming the file;
// a FIFO is refused at once, never waited on.
TEST_F(ResourcesTest, WhatIsNotAReadableFileIsNamed) {
  struct Case {
    const char* what;
    // Prepares the disk under the given root before the load. It is a function because folders,
    // pipes and permissions cannot be described by file text alone.
    std::function<void(const fs::path& root)> make;
    const char* path;
    const char* error;  // nullptr: missing, no line
  };
  const Case cases[] = {
      {"nothing there", [](const fs::path&) {}, "Prefabs/Gone", nullptr},
      {"a file where a folder is meant",
       [](const fs::path& root) { Write(root / "Prefabs", "{}"); }, "Prefabs/Gap", nullptr},
      {"a folder", [](const fs::path& root) { fs::create_directories(root / "Prefabs/Gap.json"); },
       "Prefabs/Gap", "Prefabs/Gap.json: is not a regular file"},
      {"a FIFO",
       [](const fs::path& root) {
         fs::create_directories(root / "Prefabs");
         // The mode grants the owner reading, so the refusal must come from the kind of file and
         // not from its permissions. A failed ASSERT returns from this lambda only, and the test
         // goes on.
         ASSERT_EQ(mkfifo((root / "Prefabs/Gap.json").c_str(), 0600), 0);
       },
       "Prefabs/Gap", "Prefabs/Gap.json: is not a regular file"},
      {"an unreadable file",
       [](const fs::path& root) {
         Write(root / "Prefabs/Gap.json", "{}");
         // Replaces all permissions with writing for the owner, so opening the file for reading is
         // denied.
         fs::permissions(root / "Prefabs/Gap.json", fs::perms::owner_write);
       },
       "Prefabs/Gap", "Prefabs/Gap.json: cannot be read (Permission denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from an empty root, which make then fills.
    UseFiles({});
    c.make(resources.root());
    if (std::string(c.what) == "an unreadable file" && ::geteuid() == 0)
      continue;  // root reads all
    log.Clear();
    EXPECT_EQ(resources.LoadTemplate(c.path), nullptr);
    if (c.error) {
      ASSERT_EQ(log.Errors(), 1);
      // Compared in full: these messages name the file without any place inside it, since nothing
      // was parsed.
      EXPECT_EQ(log.lines()[0].text, c.error);
    } else {
      EXPECT_EQ(log.lines().size(), 0u);
    }
  }
}

// Whatever the bytes, a load either succeeds silently or fails with one line.
TEST_F(ResourcesTest, DamagedFilesNeverCrash) {
  // Read from the data folder up front, because each attempt switches the root to a temporary one.
  const std::string gap = Read(kData / "Prefabs/Gap.json");
  const std::string anchor = Read(kData / "Prefabs/Course/Anchor.json");
  const std::string tuning = Read(kData / "Configs/Tuning.json");
  // Damages only the outer template; the nested template and the asset stay intact. A failure
  // therefore comes from the altered text, or from paths in it that no longer match.
  auto tryLoad = [&](const std::string& text) {
    UseFiles(
        {{"Prefabs/Gap", text}, {"Prefabs/Course/Anchor", anchor}, {"Configs/Tuning", tuning}});
    log.Clear();
    GameObject* root = resources.Instantiate("Prefabs/Gap", nullptr);
    // Either outcome is accepted, but it must agree with the log: an object and no lines, or null
    // and exactly one.
    EXPECT_EQ(log.lines().size(), root ? 0u : 1u) << text;
    // Removes a successful instance at once, so objects do not pile up over the hundreds of
    // attempts.
    if (root) scene.Destroy(*root);
    scene.FlushDestroyed();
  };
  // Cuts at 0, 7, 14 and so on, so the first attempt is an empty file and later ones break off in
  // the middle of keys, strings and nested values.
  for (size_t cut = 0; cut < gap.size(); cut += 7) tryLoad(gap.substr(0, cut));
  // The seed is fixed and the generator's sequence is set by the C++ standard, so the same damage
  // is repeated on each run. Taking remainders keeps it that way, whereas library distributions
  // may differ between implementations.
  std::mt19937 random(1234);
  for (int i = 0; i < 200; ++i) {
    std::string text = gap;
    // Two of the three writes may hit the same place or leave a byte unchanged, which is one
    // reason a load is allowed to succeed.
    for (int flips = 0; flips < 3; ++flips)
      text[random() % text.size()] = static_cast<char>(random() % 256);
    tryLoad(text);
  }
  std::string garbage(4096, '\0');
  for (char& c : garbage) c = static_cast<char>(random() % 256);
  tryLoad(garbage);

  // Deep enough to exhaust the stack of a parser that recursed on each bracket, so the depth has
  // to be refused early.
  tryLoad(std::string(200000, '[') + std::string(200000, ']'));
  // Reads the line from the attempt just made; tryLoad clears the log at its start and not at its
  // end.
  EXPECT_THAT(log.lines().at(0).text, HasSubstr("nested deeper than 128 levels"));
}

TEST_F(ResourcesTest, TemplateNestingIsCapped) {
  std::map<std::string, std::string> files;
  // Builds a chain in which each file nests the next, from Level0 to Level40. Starting at Level0
  // that is 40 steps down, beyond the cap of 32.
  for (int i = 0; i < 40; ++i) {
    files["Prefabs/Level" + std::to_string(i)] =
        R"({ "children": [ { "template": "Prefabs/Level)" + std::to_string(i + 1) + R"(" } ] })";
  }
  files["Prefabs/Level40"] = "{}";
  UseFiles(files);
  EXPECT_EQ(resources.LoadTemplate("Prefabs/Level0"), nullptr);
  EXPECT_EQ(log.Errors("templates nested more than 32 deep"), 1);
  // Level20 also lies on the chain that was just refused. It loads when asked for directly, since
  // depth is counted from the requested template and the earlier failure is not held against it.
  EXPECT_NE(resources.LoadTemplate("Prefabs/Level20"), nullptr);  // 20 levels are fine
}

// Text helpers for the size limits: `count` copies of `item`, comma-separated.
std::string Repeat(const std::string& item, int count) {
  // Puts commas between items and none at the ends: "x" three times gives "x,x,x", and a count of
  // 0 gives an empty string.
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + item;
  return out;
}
// A node whose children are `count` instances of `path`.
std::string Instances(const std::string& path, int count) {
  // Each instance gets its own name, I0, I1 and so on. The result is a complete template, so its
  // own root adds one object to whatever the instances contain.
  std::string children;
  for (int i = 0; i < count; ++i)
    children += std::string(i ? "," : "") + R"({ "template": ")" + path + R"(", "name": "I)" +
                std::to_string(i) + "\" }";
  return R"({ "children": [)" + children + "] }";
}
// Used as the unit of counting, since it is a valid component without any field values.
const std::string kMarker = R"({ "type": "Marker" })";

// Counted as the template loads, nested instances multiplied out, and
// refused at the first copy past a limit: the hostile files below would
// otherwise build hundreds of millions of objects, components or strings.
TEST_F(ResourcesTest, InstancesPastTheSizeLimitsAreRefusedBeforeTheyAreBuilt) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // the load is "Prefabs/Level"
    const char* place;
    // The "so far" figure is the total before the refused part, and the place names the first part
    // that does not fit.
    const char* message;
  };
  // 4 objects of 50 components, 300 times in Middle, Middle 300 times in Level.
  const std::string fifty = R"({ "name": "N", "components": [)" + Repeat(kMarker, 50) + "] }";
  // Holds 50 components itself plus 3 children of 50, so 200 on 4 objects. Spreading them out
  // keeps each object below the limit of 256, so the total is what gets refused: 300 copies make
  // 60000, and a second Middle would make 120000.
  const std::string block = R"({ "components": [)" + Repeat(kMarker, 50) + R"(], "children": [)" +
                            Repeat(fifty, 3) + "] }";
  // 250 stays below the limit for one object. 400 copies add up to exactly 100000, which is
  // allowed, so the refusal falls on the copy at index 400.
  const std::string withAdded =
      R"({ "template": "Prefabs/Block", "name": "B", "overrides": { ".": { "addComponents": [)" +
      Repeat(kMarker, 250) + "] } } }";
  // For objects, a Block is 100 and a Middle 1 + 100 x 100 = 10001; the Level root and nine of
  // them make 90010, and a tenth would pass 100000. For bytes, a Middle is 3000240; 22 of them
  // make 66005280, and one more would be 69005520, past 67108864. Changing a repeat count means
  // working out these figures and the index in the place again.
  const Case cases[] = {
      {"components multiplied through nesting",
       {{"Prefabs/Block", block},
        {"Prefabs/Middle", Instances("Prefabs/Block", 300)},
        {"Prefabs/Level", Instances("Prefabs/Middle", 300)}},
       "Prefabs/Level.json at /children/1/template: ",
       "too many components for one instance of Prefabs/Level: 60000 so far and 60000 more in "
       "Prefabs/Middle, past the limit of 100000"},
      {"objects multiplied through nesting",
       {{"Prefabs/Block", R"({ "children": [)" + Repeat(R"({ "name": "N" })", 99) + "] }"},
        {"Prefabs/Middle", Instances("Prefabs/Block", 100)},
        {"Prefabs/Level", Instances("Prefabs/Middle", 100)}},
       "Prefabs/Level.json at /children/9/template: ",
       "too many objects for one instance of Prefabs/Level: 90010 so far and 10001 more in "
       "Prefabs/Middle, past the limit of 100000"},
      {"components added through overrides, multiplied",
       {{"Prefabs/Block", "{}"},
        {"Prefabs/Level", R"({ "children": [)" + Repeat(withAdded, 401) + "] }"}},
       "Prefabs/Level.json at /children/400/overrides/./addComponents: ",
       "too many components for one instance of Prefabs/Level: 100000 so far and 250 more added "
       "here, past the limit of 100000"},
      {"long field values multiplied through nesting",
       {{"Prefabs/Block", R"({ "components": [ { "type": "Probe", "label": ")" +
                              std::string(100000, 'x') + "\" } ] }"},
        {"Prefabs/Middle", Instances("Prefabs/Block", 30)},
        {"Prefabs/Level", Instances("Prefabs/Middle", 30)}},
       "Prefabs/Level.json at /children/22/template: ",
       "too many bytes of field values for one instance of Prefabs/Level: 66005280 so far and "
       "3000240 more in Prefabs/Middle, past the limit of 67108864"},
      {"20,000 components on one object",
       {{"Prefabs/Level", R"({ "components": [)" + Repeat(kMarker, 20000) + "] }"}},
       "Prefabs/Level.json at /components: ",
       "20000 components on one object, past the limit of 256"},
      {"components added to a full object",
       {{"Prefabs/Block", R"({ "components": [)" + Repeat(kMarker, 200) + "] }"},
        {"Prefabs/Level", R"({ "template": "Prefabs/Block", "overrides": { ".": {
            "addComponents": [)" +
                              Repeat(kMarker, 100) + "] } } }"}},
       "Prefabs/Level.json at /overrides/./addComponents: ",
       "300 components on one object (200 before these), past the limit of 256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseFiles(c.files);
    log.Clear();
    // No Instantiate follows, because the refusal has to come from counting at load time, before
    // any object is made.
    EXPECT_EQ(resources.LoadTemplate("Prefabs/Level"), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0].text, StartsWith(c.place));
    EXPECT_THAT(log.lines()[0].text, HasSubstr(c.message));
  }

  // Up to the limits is fine, and the counts are the multiplied ones.
  UseFiles({{"Prefabs/Block", block},
            {"Prefabs/Full", R"({ "components": [)" + Repeat(kMarker, 256) + "] }"},
            {"Prefabs/Level", Instances("Prefabs/Block", 3)}});
  log.Clear();
  const auto level = resources.LoadTemplate("Prefabs/Level");
  ASSERT_NE(level, nullptr);
  // The root plus 3 copies of 4 objects, 13 in all. The component count below is 3 x 200 = 600, as
  // the root has none.
  EXPECT_EQ(level->objectCount(), 1u + 3 * 4);
  EXPECT_EQ(level->componentCount(), 3u * 200);
  const auto full = resources.LoadTemplate("Prefabs/Full");
  ASSERT_NE(full, nullptr);
  GameObject* root = resources.Instantiate(*full, nullptr);
  ASSERT_NE(root, nullptr);
  // Exactly 256 is accepted and really built, which fixes the limit as inclusive.
  EXPECT_EQ(root->components().size(), 256u);
  EXPECT_EQ(log.Errors(), 0);
}

// ------------------------------------------------------------ other scenes

TEST_F(ResourcesTest, ATemplateCanBeInstantiatedInAnotherScene) {
  auto world = resources.LoadTemplate("Prefabs/World/World");
  ASSERT_TRUE(world);

  Scene other;
  LogCapture otherLog(other.log());
  Resources& otherResources = other.Module<Resources>();
  // The template was loaded through the first scene, but its types are looked up in the registry
  // of the scene that builds it, so the missing registration shows up only now.
  EXPECT_EQ(otherResources.Instantiate(*world, nullptr),
            nullptr);  // Marker is not registered there
  EXPECT_EQ(otherLog.Errors("unknown component type \"Marker\""), 1);

  RegisterTestTypes(other.Module<TypeRegistry>());
  // The same loaded template works once the types are known, so the earlier refusal left nothing
  // behind in it or in the second scene.
  GameObject* copy = otherResources.Instantiate(*world, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(&copy->scene(), &other);
  EXPECT_NE(copy->GetComponent<Marker>(), nullptr);

  // The parent lives in the second scene while the first one is asked to build. The message goes
  // to the log of the scene that was asked.
  EXPECT_EQ(resources.Instantiate(*world, &copy->transform()), nullptr);
  EXPECT_EQ(log.Errors("the parent belongs to another scene"), 1);
}

// ------------------------------------------------------------ assets

struct Curve {
  // Curve is not in the type registry, so it can be loaded only after a test registers a loader
  // for it.
  std::vector<float> points;
};

TEST_F(ResourcesTest, ConfigurationAssets) {
  // The "type" key is optional in a configuration file: Plain leaves it out and Typed gives it.
  UseFiles({{"Configs/Plain", R"({ "speed": 4 })"},
            {"Configs/Typed", R"({ "type": "Tuning", "laps": 2, "fallback": "Configs/Plain" })"},
            {"Configs/Curve", "[0, 0.5, 1]"}});
  AssetPtr<Tuning> plain = resources.LoadAsset<Tuning>("Configs/Plain");
  ASSERT_TRUE(plain);
  EXPECT_FLOAT_EQ(plain->speed, 4);
  EXPECT_EQ(plain->laps, 0);  // not given: the type's default
  AssetPtr<Tuning> typed = resources.LoadAsset<Tuning>("Configs/Typed");
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->fallback, plain);  // shared, not loaded twice
  // Loading the same path again returns the same object, so assets compare equal by pointer.
  EXPECT_EQ(resources.LoadAsset<Tuning>("Configs/Typed"), typed);

  // The loader receives the parsed document with its place, and passes the place and the context
  // on to the codec, so an error inside the array can be reported against the file.
  resources.RegisterAssetLoader<Curve>(
      [](const Json& document, ReadContext& ctx, const SourcePlace& at) {
        auto curve = std::make_shared<Curve>();
        FieldCodec<std::vector<float>>::Read(document, curve->points, ctx, at);
        return curve;
      });
  AssetPtr<Curve> curve = resources.LoadAsset<Curve>("Configs/Curve");
  ASSERT_TRUE(curve);
  // Exact comparison works because 0, 0.5 and 1 are all represented exactly as floats.
  EXPECT_EQ(curve->points, (std::vector<float>{0, 0.5f, 1}));

  // A missing asset gives null without a message, the same rule as for templates: the caller
  // decides whether to report it.
  EXPECT_EQ(resources.LoadAsset<Tuning>("Configs/Missing"), nullptr);
  EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(ResourcesTest, BadAssetsAreOneLineNamingThePlace) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // the load is "Configs/Bad" as a Tuning
    const char* line;                          // the line starts with this
  };
  // In the syntax row the text is 12 characters long, so its unexpected end is at column 13. In
  // the cycle row the message names Other, the file whose reference closes the loop, and not the
  // file that was asked for.
  const Case cases[] = {
      {"syntax", {{"Configs/Bad", "{ \"speed\": 4"}}, "Configs/Bad.json:1:13: syntax error"},
      {"not an object",
       {{"Configs/Bad", "4"}},
       "Configs/Bad.json: a Tuning asset is a JSON object of its fields"},
      {"unknown field",
       {{"Configs/Bad", R"({ "sped": 4 })"}},
       "Configs/Bad.json at /sped: Tuning has no field \"sped\""},
      {"wrong type",
       {{"Configs/Bad", R"({ "type": "Curve" })"}},
       "Configs/Bad.json at /type: this asset is read as a Tuning, but \"type\" says Curve"},
      {"wrong form",
       {{"Configs/Bad", R"({ "speed": "fast" })"}},
       "Configs/Bad.json at /speed: expected a number"},
      {"missing inner asset",
       {{"Configs/Bad", R"({ "fallback": "Configs/Gone" })"}},
       "Configs/Bad.json at /fallback: no asset \"Configs/Gone\""},
      {"bad inner path",
       {{"Configs/Bad", R"({ "fallback": "/etc/passwd" })"}},
       "Configs/Bad.json at /fallback: bad resource path \"/etc/passwd\": absolute paths are not "
       "allowed"},
      {"cycle",
       {{"Configs/Bad", R"({ "fallback": "Configs/Other" })"},
        {"Configs/Other", R"({ "fallback": "Configs/Bad" })"}},
       "Configs/Other.json at /fallback: asset cycle: Configs/Bad uses Configs/Other uses "
       "Configs/Bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseFiles(c.files);
    log.Clear();
    EXPECT_EQ(resources.LoadAsset<Tuning>("Configs/Bad"), nullptr);
    // An inner asset that fails is reported once, where it went wrong; the outer load that needed
    // it returns null without a second line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_THAT(log.lines()[0].text, StartsWith(c.line));
  }

  // A loader's own ReadError, and a type nothing can load.
  UseFiles({{"Configs/Curve", "{}"}});
  // Drops the line left by the last row, so the two loads below account for the whole log.
  log.Clear();
  resources.RegisterAssetLoader<Curve>(
      [](const Json& document, ReadContext&, const SourcePlace& at) {
        // The file holds an object, so this throws. The loader need not log anything: the error
        // becomes one line made of the file name and this text, and LoadAsset returns null.
        if (!document.is_array()) throw ReadError(at, "a curve is an array of numbers");
        return std::shared_ptr<const Curve>();
      });
  EXPECT_EQ(resources.LoadAsset<Curve>("Configs/Curve"), nullptr);
  // Marker is registered as a component, but no loader exists for it, so the request fails by type
  // even though the file is there.
  EXPECT_EQ(resources.LoadAsset<Marker>("Configs/Curve"), nullptr);
  ASSERT_EQ(log.Errors(), 2);
  EXPECT_EQ(log.lines()[0].text, "Configs/Curve.json: a curve is an array of numbers");
  EXPECT_THAT(log.lines()[1].text, HasSubstr("no way to load an asset of type Marker"));
}

}  // namespace
}  // namespace engine
