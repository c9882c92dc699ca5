/*
 * Binds string names to the members of the UI components and to two enums, so that a TypeRegistry
 * can reach them by name. A single call does it all, and it must follow the renderer's
 * registration. Runtime state such as UiScaleIn's elapsed time stays out of the registry.
 */
#include "platform/log/engine_assert.h"
#include "platform/reflect/reflect.h"
#include "platform/ui/ui.h"

namespace engine {

void RegisterUiTypes(TypeRegistry& types) {
  // TextAlign belongs to the renderer, which registers it.
  LL_ASSERT(types.FindEnum(typeid(TextAlign)), "RegisterUiTypes: RegisterRenderTypes first");
  types.Enum<VerticalAlign>("VerticalAlign", {{"Top", 0}, {"Middle", 1}, {"Bottom", 2}});
  types.Component<Canvas>("Canvas")
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("sortOrder", &Canvas::sortOrder);
  types.Component<UiRect>("UiRect")
      .Field("anchorMin", &UiRect::anchorMin)
      .Field("anchorMax", &UiRect::anchorMax)
      .Field("pivot", &UiRect::pivot)
      .Field("offset", &UiRect::offset)
      .Field("size", &UiRect::size)
      .Field("scale", &UiRect::scale);
  // Alpha is bound to its setter, not to a member, so a write by name goes through SetAlpha.
  types.Component<CanvasGroup>("CanvasGroup")
      .Property("alpha", &CanvasGroup::SetAlpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksTouches", &CanvasGroup::blocksTouches);
  types.Component<Panel>("Panel")
      .Field("color", &Panel::color)
      .Field("cornerRadius", &Panel::cornerRadius)
      .Field("blocksTouches", &Panel::blocksTouches);
  // With shrinkToFit and a font at hand, fontSize is an upper limit: text measuring 200 wide in a
  // 100 wide rectangle is drawn at half size.
  types.Component<Text>("Text")
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("alignment", &Text::alignment)
      .Field("verticalAlignment", &Text::verticalAlignment)
      .Field("shrinkToFit", &Text::shrinkToFit)
      .Field("outlineColor", &Text::outlineColor)
      .Field("outlineWidth", &Text::outlineWidth);
  // Triangle::Draw passes the direction to the overlay as a plain int, so the numbers matter as
  // well as the names.
  types.Enum<TriangleDirection>("TriangleDirection",
                                {{"Up", 0}, {"Right", 1}, {"Down", 2}, {"Left", 3}});
  types.Component<Triangle>("Triangle")
      .Field("color", &Triangle::color)
      .Field("direction", &Triangle::direction);
  // While it runs, this overwrites UiRect::scale on its own object. With from 0.5, halfway through
  // duration gives 0.5 + 0.5 * 0.875 = 0.9375; a duration of 0 gives 1 at once.
  types.Component<UiScaleIn>("UiScaleIn")
      .Field("from", &UiScaleIn::from)
      .Field("duration", &UiScaleIn::duration);
  // The value may lie outside its limits, as drawing clamps the fraction: 15 between 0 and 10
  // fills the bar.
  types.Component<Slider>("Slider")
      .Field("value", &Slider::value)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("backgroundColor", &Slider::backgroundColor)
      .Field("fillColor", &Slider::fillColor)
      .Field("cornerRadius", &Slider::cornerRadius)
      .Field("fillInset", &Slider::fillInset);
  types.Component<Button>("Button")
      .Field("color", &Button::color)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Field("cornerRadius", &Button::cornerRadius)
      .Field("interactable", &Button::interactable)
      .Field("label", &Button::label)
      .Field("labelSize", &Button::labelSize)
      .Field("labelColor", &Button::labelColor);
}

}  // namespace engine
