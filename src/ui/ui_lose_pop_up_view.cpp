/*
 * Titles the lose pop-up: a stored count of 4 shows LEVEL 5.
 */
#include "ui/ui_lose_pop_up_view.h"

#include "core/level_count.h"

void UILosePopUpView::Init(int32_t levelNumber) {
  ShowTitle(level_count::Shown(levelNumber));
}
