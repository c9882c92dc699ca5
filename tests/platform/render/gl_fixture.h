// One offscreen GL context and renderer for the whole test program (making
// them costs more than most tests). A machine where EGL cannot make a
// context fails every GL test with the EGL error; nothing is skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/render.h"
#include "support/repo_assets.h"

namespace engine::testing {

inline constexpr int kWidth = 270;   // pixels
inline constexpr int kHeight = 480;  // pixels

inline std::string AssetsRoot() {
  return test_support::RepoAssets().string();
}

struct Gl {
  std::unique_ptr<HeadlessContext> context;
  std::unique_ptr<Renderer> renderer;
  std::string error;

  static Gl& Get() {
    static Gl gl = [] {
      Gl made;
      auto context = HeadlessContext::Create({kWidth, kHeight, 4});
      if (!context) {
        made.error = context.error();
        return made;
      }
      made.context = std::move(context).value();
      RendererSettings settings;
      settings.assetsRoot = AssetsRoot();
      auto renderer = Renderer::Create(settings);
      if (renderer) {
        made.renderer = std::move(renderer).value();
      } else {
        made.error = renderer.error();
      }
      return made;
    }();
    return gl;
  }
};

/// A scene with a main camera at `eye` looking at `target` and a light.
struct GlTest : ::testing::Test {
  void SetUp() override {
    Gl& gl = Gl::Get();
    ASSERT_TRUE(gl.context && gl.renderer) << gl.error;
    context = gl.context.get();
    renderer = gl.renderer.get();
    scene.log().SetEchoToStderr(false);
  }

  Camera& AddCamera(Vec3 eye, Vec3 target, float fieldOfView = 60) {
    GameObject& o = scene.CreateObject("Main Camera");
    o.SetTag(std::string(Camera::kMainCameraTag));
    o.transform().SetPosition(eye);
    o.transform().LookAt(target);
    Camera& c = o.AddComponent<Camera>();
    c.fieldOfView = fieldOfView;
    return c;
  }
  DirectionalLight& AddLight(Vec3 eulerDegrees = {50, 30, 0}) {
    GameObject& o = scene.CreateObject("Sun");
    o.transform().SetEulerAngles(eulerDegrees);
    return o.AddComponent<DirectionalLight>();
  }
  MeshRenderer& AddMesh(PrimitiveMesh mesh, Vec3 position, Color color, Vec3 scale = Vec3(1)) {
    GameObject& o = scene.CreateObject("Mesh");
    o.transform().SetPosition(position);
    o.transform().SetLocalScale(scale);
    MeshRenderer& r = o.AddComponent<MeshRenderer>();
    r.mesh = mesh;
    r.baseColor = color;
    return r;
  }
  Image Frame() {
    context->RenderFrame(*renderer, scene);
    return context->ReadPixels();
  }
  Vec2 ScreenOf(const Camera& camera, Vec3 world) const {
    Vec3 p = camera.WorldToScreenPoint(world, float(kWidth), float(kHeight));
    return {p.x, p.y};
  }

  Scene scene;
  HeadlessContext* context = nullptr;
  Renderer* renderer = nullptr;
};

inline Rgba8 At(const Image& image, Vec2 screen) {
  return image.At(static_cast<int>(screen.x), static_cast<int>(screen.y));
}

inline int Difference(Rgba8 a, Rgba8 b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

}  // namespace engine::testing
