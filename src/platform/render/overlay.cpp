// Overlay: the interface's shapes for one frame, kept as plain records so
// the renderer can draw them in one pass and a game without GL can still
// fill and measure them. Text is stored in one shared buffer, so a frame
// of labels does not allocate a string each.
#include <algorithm>
#include <cmath>

#include "platform/render/render.h"

namespace engine {

Overlay::Overlay(Scene& scene) : scene_(scene) {}

void Overlay::BeginFrame() {
  const int64_t frame = scene_.time().frameCount();
  if (frame != frame_) {
    Clear();
    frame_ = frame;
  }
}

void Overlay::Clear() {
  shapes_.clear();
  text_.clear();
}

void Overlay::DrawRect(const Rect& rect, Color color, float cornerRadius) {
  BeginFrame();
  if (!(rect.width > 0) || !(rect.height > 0) ||
      !std::isfinite(rect.x + rect.y + rect.width + rect.height)) {
    return;
  }
  Shape s;
  s.kind = Shape::Kind::Rect;
  s.rect = rect;
  s.color = color;
  float limit = std::min(rect.width, rect.height) / 2;
  s.cornerRadius = std::isfinite(cornerRadius) ? std::clamp(cornerRadius, 0.0f, limit) : 0;
  shapes_.push_back(s);
}

void Overlay::DrawTriangle(const Rect& rect, Color color, int direction) {
  BeginFrame();
  if (!(rect.width > 0) || !(rect.height > 0) ||
      !std::isfinite(rect.x + rect.y + rect.width + rect.height)) {
    return;
  }
  Shape s;
  s.kind = Shape::Kind::Triangle;
  s.rect = rect;
  s.color = color;
  s.direction = ((direction % 4) + 4) % 4;
  shapes_.push_back(s);
}

void Overlay::DrawText(std::string_view text, Vec2 position, float sizePixels, Color color,
                       TextAlign align) {
  BeginFrame();
  if (text.empty() || !(sizePixels > 0) || !std::isfinite(sizePixels) ||
      !std::isfinite(position.x + position.y)) {
    return;
  }
  Shape s;
  s.kind = Shape::Kind::Text;
  s.position = position;
  s.color = color;
  s.sizePixels = sizePixels;
  s.align = align;
  s.textBegin = static_cast<uint32_t>(text_.size());
  s.textLength = static_cast<uint32_t>(text.size());
  text_.append(text);
  shapes_.push_back(s);
}

Vec2 Overlay::MeasureText(std::string_view text, float sizePixels) const {
  return font_ ? font_->MeasureText(text, sizePixels) : Vec2(0);
}

}  // namespace engine
