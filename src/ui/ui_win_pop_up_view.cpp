#include "ui/ui_win_pop_up_view.h"

void UIWinPopUpView::Init(int32_t level) {
  // Widened first: the stored count is outside data and may be the largest int.
  ShowTitle(static_cast<int64_t>(level));
}
