// The drawable components and their registration with the scene's
// RenderWorld, the camera maths, and the data names of the module's types.
//
// Components enter the RenderWorld in OnEnable and leave it in OnDisable;
// the scene calls OnDisable before any component is destroyed, so the
// lists never hold a component that is gone.
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <algorithm>

#include "platform/reflect/reflect.h"
#include "platform/render/render.h"
#include "platform/render/render_world.h"

namespace engine {

namespace {
// May come back null, which is why the OnDisable methods and Camera::main test the result first.
// The OnEnable methods use scene().Module instead and dereference what it gives without a test.
RenderWorld* FindWorld(const Component& c) {
  return c.scene().FindModule<RenderWorld>();
}
}  // namespace

// The pattern for all five components below: OnEnable and OnDisable must name the same RenderWorld
// list, or the entry added here would outlive the component.
void MeshRenderer::OnEnable() {
  RenderWorld::Add(scene().Module<RenderWorld>().meshes, *this);
}
void MeshRenderer::OnDisable() {
  if (auto* w = FindWorld(*this)) RenderWorld::Remove(w->meshes, *this);
}

void Camera::OnEnable() {
  RenderWorld::Add(scene().Module<RenderWorld>().cameras, *this);
}
void Camera::OnDisable() {
  if (auto* w = FindWorld(*this)) RenderWorld::Remove(w->cameras, *this);
}

void DirectionalLight::OnEnable() {
  RenderWorld::Add(scene().Module<RenderWorld>().lights, *this);
}
void DirectionalLight::OnDisable() {
  if (auto* w = FindWorld(*this)) RenderWorld::Remove(w->lights, *this);
}

void ContactShadow::OnEnable() {
  RenderWorld::Add(scene().Module<RenderWorld>().shadows, *this);
}
void ContactShadow::OnDisable() {
  if (auto* w = FindWorld(*this)) RenderWorld::Remove(w->shadows, *this);
}

void RopeRenderer::OnEnable() {
  RenderWorld::Add(scene().Module<RenderWorld>().ropes, *this);
}
void RopeRenderer::OnDisable() {
  if (auto* w = FindWorld(*this)) RenderWorld::Remove(w->ropes, *this);
}

// ------------------------------------------------------------ camera

Camera* Camera::main(Scene& scene) {
  RenderWorld* world = scene.FindModule<RenderWorld>();
  if (!world) return nullptr;
  // The tag is tested on every call and no result is cached, so a retagged camera counts from the
  // next call.
  return RenderWorld::Oldest(
      world->cameras, [](const Camera& c) { return c.gameObject().CompareTag(kMainCameraTag); });
}

// Works out usable values from the public fields without changing them, and sets `adjusted` when
// any of the three had to differ.
Camera::Lens Camera::lens() const {
  Lens l;
  // The finite test comes first because NaN would pass through the clamp. A field of 0 gives 1,
  // 200 gives 179, and NaN or infinity gives 60.
  l.fieldOfView = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
  l.nearClipPlane = std::isfinite(nearClipPlane) ? std::max(nearClipPlane, 1e-3f) : 0.3f;
  l.farClipPlane = std::isfinite(farClipPlane) ? farClipPlane : 1000.0f;
  // Needs the corrected near plane, so it must come after it. With near 0.3 and far 0.1, far
  // becomes about 0.3013. The factor keeps a gap at large distances, where adding 0.001 alone
  // would be lost to float rounding.
  l.farClipPlane = std::max(l.farClipPlane, l.nearClipPlane * 1.001f + 1e-3f);
  // NaN is unequal to everything, so a NaN field also counts as adjusted.
  l.adjusted = l.fieldOfView != fieldOfView || l.nearClipPlane != nearClipPlane ||
               l.farClipPlane != farClipPlane;
  return l;
}

Mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  Vec3 eye = t.position();
  // lookAtLH wants a point to look at, not a direction. Being left-handed, it gives points in
  // front of the camera a positive view z.
  return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  Lens l = lens();
  // Written as a negated comparison so that NaN is caught along with zero and negative ratios.
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
  return glm::perspectiveLH_NO(l.fieldOfView * kDegToRad, aspect, l.nearClipPlane, l.farClipPlane);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, float width, float height) const {
  Vec4 view = ViewMatrix() * Vec4(world, 1);
  Vec4 clip = ProjectionMatrix(height > 0 ? width / height : 1) * view;
  // A point level with the eye has w near 0, so a tiny value avoids dividing by zero. Points
  // behind keep their negative w and come out mirrored, so callers should check that the returned
  // z is positive.
  float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  Vec2 ndc(clip.x / w, clip.y / w);
  // Pixels count from the bottom-left with y up: the view's centre in 800 x 600 gives (400, 300).
  // The z is the distance along the camera's forward axis, not a depth-buffer value.
  return {(ndc.x * 0.5f + 0.5f) * width, (ndc.y * 0.5f + 0.5f) * height, view.z};
}

// ------------------------------------------------------------ data names

void RegisterRenderTypes(TypeRegistry& types) {
  // These numbers are literals, so a change to the enum's values must be repeated here by hand.
  types.Enum<PrimitiveMesh>(
      "PrimitiveMesh", {{"Box", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Cylinder", 3}, {"Plane", 4}});
  types.Enum<TextAlign>("TextAlign", {{"Left", 0}, {"Center", 1}, {"Right", 2}});
  types.Component<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("baseColor", &MeshRenderer::baseColor)
      .Field("emission", &MeshRenderer::emission);
  // The raw fields are registered, so a value set through them is corrected only when lens() reads
  // it.
  types.Component<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane);
  types.Component<DirectionalLight>("DirectionalLight")
      .Field("color", &DirectionalLight::color)
      .Field("intensity", &DirectionalLight::intensity);
  types.Component<ContactShadow>("ContactShadow")
      .Field("radius", &ContactShadow::radius)
      .Field("opacity", &ContactShadow::opacity)
      .Field("maxDistance", &ContactShadow::maxDistance)
      .Field("layerMask", &ContactShadow::layerMask);
  types.Component<RopeRenderer>("RopeRenderer")
      .Field("color", &RopeRenderer::color)
      .Field("emission", &RopeRenderer::emission)
      .Field("radius", &RopeRenderer::radius);
  types.Component<ParticleMaterial>("ParticleMaterial")
      .Field("tint", &ParticleMaterial::tint)
      .Field("glow", &ParticleMaterial::glow);
  types.Plain<RenderSettings>("RenderSettings")
      .Field("ambientColor", &RenderSettings::ambientColor)
      .Field("skyTopColor", &RenderSettings::skyTopColor)
      .Field("skyHorizonColor", &RenderSettings::skyHorizonColor)
      .Field("fog", &RenderSettings::fog)
      .Field("fogColor", &RenderSettings::fogColor)
      .Field("fogStartDistance", &RenderSettings::fogStartDistance)
      .Field("fogEndDistance", &RenderSettings::fogEndDistance);
}

}  // namespace engine
