// Reading a data file's text: an animation clip's worth of keyframes, the
// kind of file that is mostly short decimals ("0.03", "-13.31").
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "platform/json/json_text.h"

namespace {

// 40 bones of 3 tracks, 21 keys each: about 2,500 arrays and 10,000 numbers.
std::string ClipText() {
  std::string text = "{\"duration\": 0.6, \"bones\": {";
  for (int bone = 0; bone < 40; ++bone) {
    // Every element but the first writes its own leading comma, so the lists never end in one,
    // which JSON forbids.
    text += (bone ? ", \"Bone" : "\"Bone") + std::to_string(bone) + "\": {";
    for (int track = 0; track < 3; ++track) {
      text += std::string(track ? ", " : "") + "\"track" + std::to_string(track) + "\": [";
      for (int key = 0; key <= 20; ++key) {
        const double t = key * 0.03;
        // std::to_string writes six decimals and substr cuts them short: bone 0, key 0 gives
        // "0.00", "-13.31" and "0.50" becomes the third number at key 1.
        text += (key ? ", [" : "[") + std::to_string(t).substr(0, 4) + ", [" +
                std::to_string(-13.31 + bone * 0.37 + key * 1.07).substr(0, 6) + ", " +
                std::to_string(key * 0.5).substr(0, 4) + ", 0]]";
      }
      text += "]";
    }
    text += "}";
  }
  return text + "}}";
}

// The text is built once before the loop, so the timing covers the parse and the shape check, not
// the string building.
void BM_ParseClipText(benchmark::State& state) {
  const std::string text = ClipText();
  for (auto _ : state) {
    auto parsed = engine::ParseJsonText(text, {.comments = true});
    const nlohmann::json* value = std::get_if<nlohmann::json>(&parsed);
    // Looks up the very last key: -13.31 + 39 * 0.37 + 20 * 1.07 = 22.52, written "22.520", so it
    // must read as a float.
    if (!value || (*value)["bones"].size() != 40 ||
        !(*value)["bones"]["Bone39"]["track2"][20][1][0].is_number_float()) {
      state.SkipWithError("the clip's text did not read as a clip");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseClipText)->Unit(benchmark::kMicrosecond);

}  // namespace
