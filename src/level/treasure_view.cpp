/*
 * Opens the chest through an animator trigger; without an animator it logs an error and carries
 * on.
 */
#include "level/treasure_view.h"

void TreasureView::Open() {
  if (animator) {
    animator->SetTrigger("Open");
  } else {
    scene().log().Error("TreasureView on '" + gameObject().name() + "': animator is not set");
  }
}
