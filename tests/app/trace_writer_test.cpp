/*
 * Sends one scene a fixed series of events (dispatches, a log error, settings changes, a haptic,
 * an analytics call) while a TraceWriter is attached to it, then parses what was written and
 * compares it line by line, in order. The writer lives in an inner block, so its end is tested
 * too: a log line sent afterwards must add nothing. The scene is ticked just once, which gives
 * each event the same frame and time.
 */
#include "app/trace_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "core/core_types.h"
#include "core/e_global.h"
#include "core/model_dictionary.h"
#include "core/prefab_load_model.h"
#include "platform/haptics/haptics.h"
#include "platform/ioc/ioc.h"
#include "platform/publisher/publisher.h"
#include "platform/settings/settings.h"

namespace {

// ordered_json keeps the keys in the order they were written; plain json would sort them and hide
// whether frame really came first. A line that is not valid JSON throws and fails the test.
std::vector<nlohmann::ordered_json> Lines(const std::string& text) {
  std::vector<nlohmann::ordered_json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(nlohmann::ordered_json::parse(line));
  return lines;
}

TEST(TraceWriter, WritesOneObjectPerEventWithFrameAndTimeFirst) {
  engine::Scene scene;
  scene.log().SetEchoToStderr(false);
  RegisterCoreTypes(scene.Module<engine::TypeRegistry>());
  auto& sdk = scene.Module<Quillfen::SorbSDK::QuillfenSDKStartup>();
  std::ostringstream out;
  {
    TraceWriter trace(scene, out);
    auto& settings = scene.Module<engine::Settings>();
    trace.WatchSettings(settings);
    engine::ioc::Dispatcher dispatcher(&scene.Module<engine::ioc::DispatchObservers>());

    scene.Tick(0.25f);  // frame 1, a quarter second of game time
    dispatcher.Dispatch(EGlobal::StageLoad);
    dispatcher.Dispatch(EGlobal::PlayerDistanceToFinishChange, 0.25f);
    dispatcher.Dispatch(EGlobal::PrefabDestroy, std::string("World"));
    dispatcher.Dispatch(EGlobal::PrefabLoad,
                        PrefabLoadModel("Prefabs/World/World", nullptr, nullptr));
    // Of a dictionary the trace is expected to hold the keys alone, in the order added, without
    // the values 0 and 3.
    auto dict = std::make_shared<ModelDictionary>();
    dict->Add("WorldView", int32_t{0});
    dict->Add("Level", int32_t{3});
    dispatcher.Dispatch(EGlobal::UIWinPopUpShow, dict);
    dispatcher.Dispatch(static_cast<EGlobal>(99));
    scene.log().Error("bad \"thing\"");
    settings.SetInt("level", 1);
    settings.DeleteKey("level");
    // This call and the next one each trace two lines, their own and the info line they log, so
    // eleven events make thirteen lines.
    scene.Module<engine::Haptics>().Play(engine::HapticKind::MediumImpact);
    sdk.analytics().GetLevel(2).ProgressionComplete();
  }
  // Off the scene once gone: nothing more is written.
  scene.log().Info("after");

  const auto lines = Lines(out.str());
  auto strip = [](nlohmann::ordered_json j) {
    j.erase("frame");
    j.erase("time");
    return j.dump();
  };
  const std::vector<std::string> expected = {
      R"({"type":"dispatch","key":"EGlobal.StageLoad","payload":null})",
      R"({"type":"dispatch","key":"EGlobal.PlayerDistanceToFinishChange","payload":0.25})",
      R"({"type":"dispatch","key":"EGlobal.PrefabDestroy","payload":"World"})",
      R"({"type":"dispatch","key":"EGlobal.PrefabLoad","payload":{"path":"Prefabs/World/World"}})",
      R"({"type":"dispatch","key":"EGlobal.UIWinPopUpShow","payload":{"dict":["WorldView","Level"]}})",
      R"({"type":"dispatch","key":"EGlobal.99","payload":null})",
      R"({"type":"log","level":"error","text":"bad \"thing\""})",
      R"({"type":"setting","key":"level","value":1})",
      R"({"type":"setting","key":"level","value":null})",
      R"({"type":"haptic","kind":"MediumImpact"})",
      R"({"type":"log","level":"info","text":"haptic MediumImpact"})",
      R"({"type":"analytics","event":"complete","level":2})",
      R"({"type":"log","level":"info","text":"analytics level 2 complete"})",
  };
  // Stops here on a mismatch, because the loop below indexes expected by the number of lines.
  ASSERT_EQ(lines.size(), expected.size()) << out.str();
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(strip(lines[i]), expected[i]);
    EXPECT_EQ(lines[i].begin().key(), "frame");
    EXPECT_EQ(lines[i]["frame"], 1);
    EXPECT_DOUBLE_EQ(lines[i]["time"].get<double>(), 0.25);
  }
}

}  // namespace
