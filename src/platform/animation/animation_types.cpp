/*
 * Makes animation usable from data: it registers the Animator component with its two settable
 * properties, and loaders that turn JSON documents into shared, immutable clips and controllers.
 */
#include "platform/animation/animation.h"

namespace engine {

void RegisterAnimationTypes(TypeRegistry& types) {
  types.Component<Animator>("Animator")
      .Property("controller", &Animator::SetController)
      .Property("speed", &Animator::SetSpeed);
}

void RegisterAnimationLoaders(Resources& resources) {
  resources.RegisterAssetLoader<AnimationClip>(
      [](const Json& document, ReadContext&, const SourcePlace& at) {
        return std::make_shared<const AnimationClip>(ReadAnimationClip(document, at));
      });
  // Unlike a clip, a controller is read with the ReadContext as well.
  resources.RegisterAssetLoader<AnimatorController>([](const Json& document, ReadContext& ctx,
                                                       const SourcePlace& at) {
    return std::make_shared<const AnimatorController>(ReadAnimatorController(document, ctx, at));
  });
}

}  // namespace engine
