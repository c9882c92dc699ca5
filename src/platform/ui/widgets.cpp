// The widgets' drawing: each turns its rectangle into Overlay shapes.
//
// Text is placed by the top of its first line, which Font::Layout takes
// directly, so top-aligned text needs no metrics. Centred and bottom-aligned
// text needs the height of its block of lines: measured with the overlay's
// font when there is one, else estimated from the line count (the renderer
// hands the overlay its font when it first draws, so the estimate only
// matters for shapes made before any picture).
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/ui/ui.h"

namespace engine {

namespace {

// A line of a typical sans-serif font, in ems: DejaVu Sans's ascent minus
// descent. Only used while no font is at hand.
constexpr float kEstimatedLineEms = 1.164f;

Color Faded(Color c, float alpha) {
  c.a *= alpha;
  return c;
}

void DrawLabel(Overlay& overlay, const std::string& text, float size, Color color, const Rect& rect,
               TextAlign align, VerticalAlign vertical, bool shrinkToFit) {
  if (text.empty() || !(size > 0) || !std::isfinite(size) || !(color.a > 0)) return;
  const bool measurable = overlay.font() != nullptr;
  std::optional<float> measuredHeight;  // of the text at `size`, when already known
  if (shrinkToFit && measurable) {
    const Vec2 m = overlay.MeasureText(text, size);
    float k = 1;
    if (m.x > rect.width && m.x > 0) k = std::min(k, rect.width / m.x);
    if (m.y > rect.height && m.y > 0) k = std::min(k, rect.height / m.y);
    if (k == 1) {
      measuredHeight = m.y;
    } else {
      size *= k;
    }
  }
  float blockHeight = 0;
  if (vertical != VerticalAlign::Top) {
    if (measurable) {
      blockHeight = measuredHeight ? *measuredHeight : overlay.MeasureText(text, size).y;
    } else {
      const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
      blockHeight = float(lines) * size * kEstimatedLineEms;
    }
  }
  float x = rect.x;
  if (align == TextAlign::Center) x = rect.x + rect.width / 2;
  if (align == TextAlign::Right) x = rect.xMax();
  float top = rect.yMax();
  if (vertical == VerticalAlign::Middle) top = rect.y + (rect.height + blockHeight) / 2;
  if (vertical == VerticalAlign::Bottom) top = rect.y + blockHeight;
  overlay.DrawText(text, Vec2(x, top), size, color, align);
}

}  // namespace

void Panel::Draw(const DrawArgs& args) const {
  const Color c = Faded(color, args.alpha);
  if (!(c.a > 0)) return;
  args.overlay.DrawRect(args.rect, c, cornerRadius * args.scale);
}

void Text::Draw(const DrawArgs& args) const {
  const float width = outlineWidth * args.scale;
  const Color outline = Faded(outlineColor, args.alpha);
  if (width > 0 && std::isfinite(width) && outline.a > 0) {
    // Eight copies round the letters make the outline.
    constexpr float kDiagonal = 0.7071f;
    const Vec2 around[] = {{1, 0},
                           {-1, 0},
                           {0, 1},
                           {0, -1},
                           {kDiagonal, kDiagonal},
                           {-kDiagonal, kDiagonal},
                           {kDiagonal, -kDiagonal},
                           {-kDiagonal, -kDiagonal}};
    for (const Vec2& d : around) {
      const Rect moved{args.rect.x + d.x * width, args.rect.y + d.y * width, args.rect.width,
                       args.rect.height};
      DrawLabel(args.overlay, text, fontSize * args.scale, outline, moved, alignment,
                verticalAlignment, shrinkToFit);
    }
  }
  DrawLabel(args.overlay, text, fontSize * args.scale, Faded(color, args.alpha), args.rect,
            alignment, verticalAlignment, shrinkToFit);
}

void Triangle::Draw(const DrawArgs& args) const {
  const Color fill = Faded(color, args.alpha);
  if (fill.a > 0) args.overlay.DrawTriangle(args.rect, fill, static_cast<int>(direction));
}

void UiScaleIn::OnEnable() {
  elapsed_ = 0;
  Apply();
}

void UiScaleIn::Update() {
  if (elapsed_ >= duration) return;
  elapsed_ += scene().time().deltaTime();
  Apply();
}

void UiScaleIn::Apply() {
  UiRect* rect = GetComponent<UiRect>();
  if (!rect) return;
  const float t = duration > 0 ? std::clamp(elapsed_ / duration, 0.0f, 1.0f) : 1.0f;
  const float eased = 1 - (1 - t) * (1 - t) * (1 - t);  // out cubic
  rect->scale = from + (1 - from) * eased;
}

float Slider::normalizedValue() const {
  const float range = maxValue - minValue;
  if (!(range > 0) || !std::isfinite(range)) return 0;
  const float t = (value - minValue) / range;
  if (std::isnan(t)) return 0;
  return std::clamp(t, 0.0f, 1.0f);
}

void Slider::Draw(const DrawArgs& args) const {
  const float radius = cornerRadius * args.scale;
  const Color background = Faded(backgroundColor, args.alpha);
  if (background.a > 0) args.overlay.DrawRect(args.rect, background, radius);
  const float inset = std::max(0.0f, fillInset * args.scale);
  const Rect inner{args.rect.x + inset, args.rect.y + inset, args.rect.width - 2 * inset,
                   args.rect.height - 2 * inset};
  const float filled = inner.width * normalizedValue();
  const Color fill = Faded(fillColor, args.alpha);
  if (filled > 0 && inner.height > 0 && fill.a > 0) {
    args.overlay.DrawRect(Rect{inner.x, inner.y, filled, inner.height}, fill,
                          std::max(0.0f, radius - inset));
  }
}

void Button::Click() {
  onClick.Invoke(scene(), "Button '" + gameObject().name() + "' click");
}

void Button::Draw(const DrawArgs& args) const {
  const bool usable = interactable && args.interactable;
  const Color panel = !usable ? disabledColor : pressed() ? pressedColor : color;
  const Color c = Faded(panel, args.alpha);
  if (c.a > 0) args.overlay.DrawRect(args.rect, c, cornerRadius * args.scale);
  DrawLabel(args.overlay, label, labelSize * args.scale, Faded(labelColor, args.alpha), args.rect,
            TextAlign::Center, VerticalAlign::Middle, true);
}

}  // namespace engine
