/*
 * Connects the speaker button to the scene's SoundService and redraws both icons from the
 * service's state, at start and after each effective tap.
 */
#include "ui/ui_sound_toggle.h"

#include "platform/audio/audio.h"
#include "services/sound_service.h"

void UISoundToggle::Start() {
  if (button) button->onClick.AddListener(*this, &UISoundToggle::Toggle);
  ShowState();
}

void UISoundToggle::Toggle() {
  SoundService* sound = scene().FindModule<SoundService>();
  if (!sound) return;
  const bool on = !sound->audible();
  // Set before the blip below is played, so that the blip falls after sound is back on.
  sound->SetSoundOn(on);
  // Heard only when switching on: the blip says sound is back.
  if (on) scene().Module<engine::Audio>().Play("button");
  // ShowState asks the service again instead of using the local flag, so the icon follows what the
  // service reports.
  ShowState();
}

void UISoundToggle::ShowState() {
  const SoundService* sound = scene().FindModule<SoundService>();
  const bool on = !sound || sound->audible();
  if (onIcon) onIcon->SetActive(on);
  if (offIcon) offIcon->SetActive(!on);
}
