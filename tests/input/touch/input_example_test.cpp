/*
 * Runs the touch example in a small scene and checks what it leaves in the object tree. The
 * fixture writes prefabs to a scratch directory, points the scene's resources there and switches
 * on a touch handler. Each test then queues touch reports, ticks the scene and reads back label
 * texts, child counts and logged errors. Finger panels appear under a separate container, tap
 * markers under the example itself, so the two are counted apart.
 */
#include "input/touch/input_example.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "input/touch/touch_label.h"
#include "input/touch/touch_rig.h"
#include "input/touch/touch_types.h"
#include "platform/resources/resources.h"
#include "support/scratch_dir.h"

namespace touch_test {
namespace {

using QuillfenTools::TouchInput::InputExample;
using QuillfenTools::TouchInput::TouchLabel;

struct InputExampleTest : ::testing::Test {
  InputExampleTest() {
    scene.log().SetEchoToStderr(false);
    RegisterTouchTypes(scene.Module<engine::TypeRegistry>());
    std::filesystem::create_directories(dir / "Prefabs");
    // Child order in the prefab is the order Labels() returns: Id, OverUI, Distance, Held.
    auto label = [](const char* name) {
      return std::string(R"({"name":")") + name + R"(","components":[{"type":"TouchLabel"}]})";
    };
    std::ofstream(dir / "Prefabs" / "Panel.json")
        << R"({"name":"Panel","children":[)" << label("Id") << "," << label("OverUI") << ","
        << label("Distance") << "," << label("Held") << "]}";
    std::ofstream(dir / "Prefabs" / "BarePanel.json")
        << R"({"name":"BarePanel","children":[)" << label("Id") << "]}";
    std::ofstream(dir / "Prefabs" / "Tap.json") << R"({"name":"Tap"})";
    scene.Module<engine::Resources>().SetRoot(dir.path());

    auto& handler = scene.CreateObject("[TouchInput]").AddComponent<TouchInputHandler>();
    handler.Settings = std::make_shared<const TouchManagerSettings>();
    handler.SetActive(true);
  }

  InputExample& MakeExample(const char* panel) {
    engine::GameObject* object;
    InputExample* example;
    {
      // The prefab paths and container are filled in inside this scope, before Awaken is called on
      // the object.
      engine::Scene::Construction building(scene);
      object = &scene.CreateObject("Example");
      example = &object->AddComponent<InputExample>();
      example->panelPrefab = panel;
      example->tapMarkerPrefab = "Prefabs/Tap";
      example->panelContainer = &container.transform();
    }
    scene.Awaken(*object);
    return *example;
  }

  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    // Reads the first panel only; with no finger down there is none and the list is empty.
    engine::Transform* panel = container.transform().GetChild(0);
    if (!panel) return out;
    for (engine::Transform* child : panel->children())
      out.push_back(child->gameObject().GetComponent<TouchLabel>()->text());
    return out;
  }

  void Frame(const std::vector<engine::TouchReport>& reports = {}) {
    for (auto& r : reports) input.Queue(0, r);
    scene.Tick(kFrame);
  }

  // Members initialise in this order: the references and the log capture need the scene, and the
  // directory, declared first, outlives it.
  const test_support::ScratchDir dir{"input-example"};
  engine::Scene scene;
  engine::Input& input = scene.Module<engine::Input>();
  engine::GameObject& container = scene.CreateObject("Panels");
  engine::LogCapture log{scene.log()};
};

TEST_F(InputExampleTest, APanelFollowsEachFingerAndATapLeavesAMarkerBriefly) {
  InputExample& example = MakeExample("Prefabs/Panel");
  Frame({Began(0, 100, 100)});
  EXPECT_EQ(Labels(), (std::vector<std::string>{"0", "False", "0.00", "0.00"}));
  input.SetPointerOverUITest([](int32_t) { return true; });
  // A move of (30, 40) from the landing point gives the distance 50.00; one 0.0625 s frame since
  // landing prints as 0.06.
  Frame({Moved(0, 130, 140)});
  EXPECT_EQ(Labels(), (std::vector<std::string>{"0", "True", "50.00", "0.06"}));

  Frame({Ended(0)});
  EXPECT_TRUE(example.fingerPanels.empty());
  EXPECT_EQ(container.transform().childCount(), 0);  // destroyed at the end of the frame
  ASSERT_EQ(example.transform().childCount(), 1);
  EXPECT_EQ(example.transform().GetChild(0)->gameObject().name(), "Tap");
  Frame();
  EXPECT_EQ(example.transform().childCount(), 1);  // 0.0625 s
  Frame();
  EXPECT_EQ(example.transform().childCount(), 0);  // 0.125 s
  EXPECT_EQ(log.Errors(), 0);
}

TEST_F(InputExampleTest, APanelWithoutItsLabelsIsReportedOnceAndFilledAsFarAsItGoes) {
  // This prefab has the Id label alone, so three of the four are absent.
  MakeExample("Prefabs/BarePanel");
  Frame({Began(3, 100, 100)});
  // A second frame with the same panel shows that the error is not logged again.
  Frame({Moved(3, 110, 100)});
  EXPECT_EQ(Labels(), std::vector<std::string>{"3"});
  EXPECT_EQ(log.Errors("panel 'Prefabs/BarePanel' needs a TouchLabel"), 1);
}

}  // namespace
}  // namespace touch_test
