// TouchLabel: the text a diagnostic touch panel shows. A stand-in for the
// user interface's text widget until there is one: it only keeps the text,
// and a label that draws can derive from it and override SetText.
#pragma once

#include <string>

#include "platform/scene/scene.h"

namespace QuillfenTools::TouchInput {

class TouchLabel : public engine::Component {
 public:
  virtual void SetText(std::string text) { text_ = std::move(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace QuillfenTools::TouchInput
