/*
 * Pins down how the model dictionary stores and returns values: a key is added once and read back
 * by its type. Wrong use throws instead of giving a default, with a different exception for a
 * repeated key, an absent key and a value of another type.
 */
#include "core/model_dictionary.h"

#include <gtest/gtest.h>

#include "core/e_global.h"
#include "level/world_view.h"

namespace {

TEST(ModelDictionary, KeysAreAddedOnceAndReadDirectly) {
  engine::Scene scene;
  auto& view = scene.CreateObject("World").AddComponent<WorldView>();
  ModelDictionary dict;
  dict.Add("Level", int32_t{7});
  dict.AddView("WorldView", view);
  EXPECT_EQ(dict.Int("Level"), 7);
  EXPECT_EQ(&dict.View<WorldView>("WorldView"), &view);
  EXPECT_EQ(dict.Keys(), (std::vector<std::string>{"Level", "WorldView"}));

  EXPECT_THROW(dict.Add("Level", int32_t{8}), std::invalid_argument);
  EXPECT_THROW(dict.Int("CurrentLevel"), std::out_of_range);
  EXPECT_THROW(dict.Int("WorldView"), std::bad_any_cast);
  EXPECT_THROW(dict.View<WorldView>("Level"), std::bad_any_cast);
  EXPECT_EQ(dict.Int("Level"), 7);  // a failed add changes nothing

  // A record holds a dictionary only when its payload is one.
  engine::ioc::EventRecord other(EGlobal{}, std::string("not a dictionary"));
  EXPECT_EQ(ModelDictionary::From(other), nullptr);
  auto shared = std::make_shared<ModelDictionary>();
  // The payload is the shared pointer itself, so From returns the same dictionary and not a copy.
  engine::ioc::EventRecord carrying(EGlobal{}, shared);
  EXPECT_EQ(ModelDictionary::From(carrying), shared);
}

}  // namespace
