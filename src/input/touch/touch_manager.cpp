// The tracker is a small state machine over the platform's touch list. Each
// frame it either walks the first MaxSimultaneousTouch touches and fires the
// per-finger callbacks (single-touch mode), or, while two fingers are down
// and the settings ask for it, computes pinch and turn and nothing else.
//
// Finger ids come from outside and index nothing directly: each record sits
// in a slot (see the header for how slots are given), so an id of -1 or
// 1000 is tracked like any other and never reaches past a table. A
// cancelled touch is finished exactly like a release: the game's swipe
// recogniser only resets when a touch ends, so a touch left hanging by the
// system would block every later swipe.
//
// Assumes UpdateTouch runs once per frame, after the platform's poll.
#include "input/touch/touch_manager.h"

#include <algorithm>
#include <cmath>

#include "input/touch/touch_input_handler.h"

namespace QuillfenTools::TouchInput {

TouchManager::TouchManager(const TouchManagerSettings& settings, engine::Input& platform)
    : settings(TouchManagerSettings::Checked(settings)), platform_(platform) {
  SetRectZone(this->settings.touchRectArea);
  const int slots = std::clamp(this->settings.MaxSimultaneousTouch, 0, kFingerTableSize);
  previousPos.assign(static_cast<size_t>(slots), engine::Vec2(0));
}

float TouchManager::FrameTime() const {
  const engine::Input* platform = platform_.Get();
  return platform ? platform->scene().time().deltaTime() : 0.0f;
}

engine::Screen TouchManager::CurrentScreen() const {
  const engine::Input* platform = platform_.Get();
  return platform ? platform->screen() : engine::Screen{0, 0, 0};
}

void TouchManager::SetRectZone(engine::Rect rectZone) {
  const engine::Screen screen = CurrentScreen();
  zoneFractions_ = rectZone;
  zoneWidth_ = screen.width;
  zoneHeight_ = screen.height;
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  InputRect = {rectZone.x * w, rectZone.y * h, rectZone.width * w, rectZone.height * h};
}

void TouchManager::FollowScreen() {
  const engine::Screen screen = CurrentScreen();
  if (screen.width != zoneWidth_ || screen.height != zoneHeight_) SetRectZone(zoneFractions_);
}

bool TouchManager::IsTouchInRectZone(engine::Vec2 pos) const {
  if (!settings.useRectZone) return true;
  const bool inside = InputRect.Contains(pos);
  return settings.touchZoneInverse ? !inside : inside;
}

void TouchManager::DetectTouchState() {
  const engine::Input* platform = platform_.Get();
  const int count = platform ? platform->touchCount() : 0;
  CurrentTouchState = count >= 2   ? TouchState::DOUBLE
                      : count == 1 ? TouchState::SINGLE
                                   : TouchState::NONE;
}

int TouchManager::FindSlot(int32_t fingerId) const {
  for (size_t i = 0; i < previousPos.size(); ++i) {
    if (currentFinger[i] && currentFinger[i]->ID == fingerId) return static_cast<int>(i);
  }
  return -1;
}

int TouchManager::SlotForLanding(int32_t fingerId, const engine::Input& platform) const {
  const int slots = static_cast<int>(previousPos.size());
  if (int own = FindSlot(fingerId); own >= 0) return own;  // a new landing replaces the old record
  if (fingerId >= 0 && fingerId < slots && !currentFinger[fingerId]) return fingerId;
  for (int i = 0; i < slots; ++i) {
    if (!currentFinger[i]) return i;
  }
  // Every slot is held. A record whose finger the platform no longer reports
  // (it lifted while it was not being processed) is given up.
  for (int i = 0; i < slots; ++i) {
    const auto touches = platform.touches();
    const bool reported = std::any_of(touches.begin(), touches.end(), [&](const engine::Touch& t) {
      return t.fingerId == currentFinger[i]->ID;
    });
    if (!reported) return i;
  }
  return -1;
}

void TouchManager::UpdateTouch() {
  engine::Input* platform = platform_.Get();
  if (!platform) return;
  FollowScreen();

  if (CurrentTouchState != TouchState::DOUBLE) DetectTouchState();
  if (CurrentTouchState != TouchState::SINGLE && !settings.overrideDoubleTouchMode) {
    // Two-finger mode: a DOUBLE state holds until the count drops to one or zero.
    if (CurrentTouchState != TouchState::DOUBLE) return;
    if (settings.useTwoFingerTouch) {
      pinchDetector.CalculatePinch(*platform);
      if (pinchDetector.pinchDistanceDelta != 0) OnPinch(pinchDetector.pinchDistanceDelta);
      if (pinchDetector.turnAngleDelta != 0) OnTurn(pinchDetector.turnAngleDelta);
    }
    if (platform->touchCount() <= 1) CurrentTouchState = TouchState::NONE;
    return;
  }

  if (platform->touchCount() == 0) return;
  const int n = std::min(settings.MaxSimultaneousTouch, platform->touchCount());
  for (int i = 0; i < n; ++i) {
    const engine::Touch touch = platform->GetTouch(i);
    int slot = -1;
    switch (touch.phase) {
      case engine::TouchPhase::Began: {
        if (!IsTouchInRectZone(touch.position)) return;
        slot = SlotForLanding(touch.fingerId, *platform);
        if (slot < 0) continue;
        auto record = std::make_unique<FingerTouch>();
        record->ID = touch.fingerId;
        // A frame may have seen the finger land and move on already.
        record->ScreenPosition = touch.position;
        record->StartPosition = record->PreviousScreenPosition =
            touch.samples.empty() ? touch.position : touch.samples.front().position;
        record->Samples = touch.samples;
        record->HoldDuration = 0;
        record->IsOverUI = platform->IsPointerOverUI(touch.fingerId);
        record->ScalingFactor = ScalingFactor();
        currentFinger[slot] = std::move(record);
        OnDown(*currentFinger[slot]);
        break;
      }
      case engine::TouchPhase::Moved:
      case engine::TouchPhase::Stationary: {
        if (!IsTouchInRectZone(touch.position)) return;
        slot = FindSlot(touch.fingerId);
        if (slot < 0) continue;
        FingerTouch& record = *currentFinger[slot];
        record.ScreenPosition = touch.position;
        record.PreviousScreenPosition = previousPos[slot];
        record.Samples = touch.samples;
        record.HoldDuration += FrameTime();
        record.IsOverUI = platform->IsPointerOverUI(touch.fingerId);
        record.ScalingFactor = ScalingFactor();
        OnHeld(record);
        break;
      }
      case engine::TouchPhase::Ended:
      case engine::TouchPhase::Cancelled: {
        slot = FindSlot(touch.fingerId);
        if (slot >= 0) OnUp(*currentFinger[slot]);
        CurrentTouchState = TouchState::NONE;
        if (slot >= 0) currentFinger[slot].reset();
        continue;  // the slot is free; its previous position no longer matters
      }
    }
    if (slot >= 0) previousPos[slot] = touch.position;
  }
}

void TouchManager::OnDown(FingerTouch& finger) {
  OnTouchDown.Invoke(finger);
  oneMoveTypePerTouch = true;
}

void TouchManager::OnHeld(FingerTouch& finger) {
  OnTouchHeld.Invoke(finger);
  if (!settings.useMoveType || !oneMoveTypePerTouch) return;
  TouchMoveType type = TouchMoveType::None;
  if (DetectMoveTypes(finger.ScreenPosition - finger.PreviousScreenPosition, type)) {
    OnMove.Invoke(type);
    LastMoveType = type;
    oneMoveTypePerTouch = false;
  }
}

void TouchManager::OnUp(FingerTouch& finger) {
  if (settings.useDragRestriction && IsDragRestrictionApply(finger.ScreenDeltaFromStart())) {
    OnTouchUpAfterDrag.Invoke(finger);
  } else {
    OnTouchUpNoDrag.Invoke(finger);
  }
  const int slot = FindSlot(finger.ID);
  const float held = slot >= 0 ? currentFinger[slot]->HoldDuration : finger.HoldDuration;
  if (held <= settings.TapTreshold) OnTap.Invoke(finger);
  OnTouchUp.Invoke(finger);
}

void TouchManager::OnPinch(float distance) {
  OnPinchHeld.Invoke(distance);
}

void TouchManager::OnTurn(float angle) {
  OnTurnHeld.Invoke(angle);
}

void TouchManager::ActivateMoveTypes() {
  settings.useMoveType = true;
  SetSensitivity(settings.moveTypeSensitivity);
}

void TouchManager::DeactivateMoveTypes() {
  settings.useMoveType = false;
}

void TouchManager::SetSensitivity(float s) {
  s = s > 0 ? std::min(s, 1.0f) : 0.0f;  // NaN counts as 0
  const engine::Screen screen = CurrentScreen();
  MoveTypeTresholds = {(1 - s) * static_cast<float>(screen.width),
                       (1 - s) * static_cast<float>(screen.height)};
}

bool TouchManager::DetectMoveTypes(engine::Vec2 delta, TouchMoveType& moveType) const {
  const engine::Vec2 v = delta / FrameTime();  // pixels per second
  if (std::abs(v.x) > MoveTypeTresholds.x) {
    moveType = v.x < 0 ? TouchMoveType::Left : TouchMoveType::Right;
    return true;
  }
  if (std::abs(v.y) > MoveTypeTresholds.y) {
    moveType = v.y < 0 ? TouchMoveType::Down : TouchMoveType::Up;
    return true;
  }
  return false;
}

bool TouchManager::IsDragRestrictionApply(engine::Vec2 delta) const {
  const engine::Screen screen = CurrentScreen();
  if (std::abs(delta.x) > settings.dragTreshold * static_cast<float>(screen.width)) return true;
  return std::abs(delta.y) > settings.dragTreshold * static_cast<float>(screen.height);
}

int32_t TouchManager::CurrentReferenceDpi() const {
  const engine::Input* platform = platform_.Get();
  const TouchInputHandler* handler =
      platform ? TouchInputHandler::Instance(platform->scene()) : nullptr;
  if (!handler || !handler->Settings || handler->Settings->referenceDpi <= 0)
    return DefaultReferenceDpi;
  return handler->Settings->referenceDpi;
}

float TouchManager::ScalingFactor() const {
  const float dpi = CurrentScreen().dpi;
  return dpi > 0 ? static_cast<float>(CurrentReferenceDpi()) / dpi : 1.0f;
}

}  // namespace QuillfenTools::TouchInput
