// A build without the interface font has no atlas baked ahead: every font
// is baked when it is loaded.
#include "platform/render/font_atlas.h"

namespace engine::font_atlas {

std::span<const uint8_t> BuiltIn() {
  return {};
}

}  // namespace engine::font_atlas
