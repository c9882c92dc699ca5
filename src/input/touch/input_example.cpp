// Panels and markers are made from templates through the resources module
// and reached through checked handles, since anything in the scene may
// destroy them. A panel template that lacks its four labels is reported
// once, when the panel is made; the labels it has are still filled.
#include "input/touch/input_example.h"

#include <cstdio>

#include "input/touch/touch_label.h"
#include "platform/resources/resources.h"
#include "platform/routines/routines.h"

namespace QuillfenTools::TouchInput {

namespace {

constexpr int kLabelCount = 4;

std::string TwoDecimals(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  return text;
}

TouchLabel* LabelAt(engine::GameObject& panel, int index) {
  engine::Transform* child = panel.transform().GetChild(index);
  return child ? child->gameObject().GetComponent<TouchLabel>() : nullptr;
}

}  // namespace

void InputExample::RemovePanel(int32_t fingerId) {
  auto it = fingerPanels.find(fingerId);
  if (it == fingerPanels.end()) return;
  if (engine::GameObject* panel = it->second.Get()) scene().Destroy(*panel);
  fingerPanels.erase(it);
}

void InputExample::OnDown(FingerTouch& finger) {
  RemovePanel(finger.ID);  // a new landing of the same finger replaces its panel
  engine::GameObject* panel =
      scene().Module<engine::Resources>().Instantiate(panelPrefab, panelContainer.Get());
  if (!panel) return;
  for (int i = 0; i < kLabelCount; ++i) {
    if (!LabelAt(*panel, i)) {
      scene().log().Error(
          "InputExample: panel '" + panelPrefab + "' needs a TouchLabel on each of its first " +
          std::to_string(kLabelCount) + " children; child " + std::to_string(i) + " has none");
      break;
    }
  }
  fingerPanels[finger.ID] = panel;
  Fill(*panel, finger);
}

void InputExample::OnHeld(FingerTouch& finger) {
  auto it = fingerPanels.find(finger.ID);
  if (it == fingerPanels.end()) return;
  if (engine::GameObject* panel = it->second.Get()) Fill(*panel, finger);
}

void InputExample::OnUp(FingerTouch& finger) {
  RemovePanel(finger.ID);
}

void InputExample::OnTap(FingerTouch& finger) {
  engine::GameObject* marker =
      scene().Module<engine::Resources>().Instantiate(tapMarkerPrefab, &transform());
  if (!marker) return;
  engine::Ref<engine::GameObject> handle(marker);
  scene().Module<engine::Routines>().Start(
      *this, engine::Routine().Wait(kTapMarkerSeconds).Then([this, handle] {
        if (engine::GameObject* m = handle.Get()) scene().Destroy(*m);
      }));
}

void InputExample::Fill(engine::GameObject& panel, const FingerTouch& finger) {
  const std::string texts[kLabelCount] = {
      std::to_string(finger.ID),
      finger.IsOverUI ? "True" : "False",
      TwoDecimals(glm::length(finger.ScreenDeltaFromStart())),
      TwoDecimals(finger.HoldDuration),
  };
  for (int i = 0; i < kLabelCount; ++i) {
    if (TouchLabel* label = LabelAt(panel, i)) label->SetText(texts[i]);
  }
}

}  // namespace QuillfenTools::TouchInput
