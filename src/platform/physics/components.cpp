// Rigidbody and collider components: their settings, the checks on them,
// their hand-over to the scene's PhysicsWorld, and their data-file fields.
//
// Setters refuse values that would break the simulation (a non-positive
// mass, a negative size, a non-finite vector) with an error line naming the
// object, and keep the old value. Data files go through checked wrapper
// types instead, so a bad value there is a ReadError with file and place.
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/physics/geometry.h"
#include "platform/physics/physics.h"

namespace engine {
namespace {

bool Finite(float v) {
  return std::isfinite(v);
}

// Ends with "the old value is kept", so call it only before anything is stored. It returns void,
// which lets a setter log and leave in one return statement. A mass of -2 on an object named Crate
// gives "Rigidbody on 'Crate': mass must be a finite number > 0, got -2; the old value is kept".
void LogRejected(const Component& c, const char* type, const char* field, const std::string& what) {
  c.scene().log().Error(std::string(type) + " on '" + c.gameObject().name() + "': " + field + " " +
                        what + "; the old value is kept");
}

// Default stream formatting keeps six significant digits, so 0.12345678 is reported as 0.123457.
// NaN and infinity print as words, which matters because these are often the values being refused.
std::string Describe(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

std::string Describe(Vec3 v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

}  // namespace

// ---------------------------------------------------------------- Rigidbody

Rigidbody::~Rigidbody() {
  if (world_) world_->Unregister(*this);
}

void Rigidbody::OnEnable() {
  scene().Module<PhysicsWorld>().Register(*this);
}

void Rigidbody::OnDisable() {
  if (world_) world_->Unregister(*this);
}

void Rigidbody::Reject(const char* field, float value, const char* rule) const {
  LogRejected(*this, "Rigidbody", field,
              std::string("must be ") + rule + ", got " + Describe(value));
}

void Rigidbody::SetMass(float mass) {
  // Written as !(mass > 0) because every comparison with NaN is false: NaN is refused here along
  // with zero and negatives, and Finite() then catches +infinity. AddForce divides by mass_, so
  // zero must never be stored.
  if (!(mass > 0) || !Finite(mass)) return Reject("mass", mass, "a finite number > 0");
  mass_ = mass;
}

void Rigidbody::SetVelocity(Vec3 velocity) {
  if (!IsFinite(velocity))
    return LogRejected(*this, "Rigidbody", "velocity", "is not finite: " + Describe(velocity));
  velocity_ = velocity;
}

void Rigidbody::SetSimulatedPosition(Vec3 position) {
  if (!IsFinite(position))
    return LogRejected(*this, "Rigidbody", "simulated position",
                       "is not finite: " + Describe(position));
  transform().SetPosition(position);
  // Cleared after SetPosition, so whatever that write did to the flag, it is false by the time the
  // world is told of the placement.
  movedByTransform_ = false;
  if (world_) world_->NotePlaced(*this);
}

void Rigidbody::SetAngularVelocity(Vec3 angularVelocity) {
  if (!IsFinite(angularVelocity)) {
    return LogRejected(*this, "Rigidbody", "angularVelocity",
                       "is not finite: " + Describe(angularVelocity));
  }
  angularVelocity_ = angularVelocity;
}

// Changes the flag alone. Velocity and the force sums already gathered stay as they are; while the
// flag is on, later AddForce and AddTorque calls add nothing.
void Rigidbody::SetKinematic(bool kinematic) {
  isKinematic_ = kinematic;
}

void Rigidbody::SetDrag(float drag) {
  if (!(drag >= 0) || !Finite(drag)) return Reject("drag", drag, "a finite number >= 0");
  drag_ = drag;
}

void Rigidbody::SetAngularDrag(float drag) {
  if (!(drag >= 0) || !Finite(drag)) return Reject("angularDrag", drag, "a finite number >= 0");
  angularDrag_ = drag;
}

void Rigidbody::SetFreezeRotation(bool x, bool y, bool z) {
  freezeRotation_[0] = x;
  freezeRotation_[1] = y;
  freezeRotation_[2] = z;
}

void Rigidbody::SetFreezePosition(bool x, bool y, bool z) {
  freezePosition_[0] = x;
  freezePosition_[1] = y;
  freezePosition_[2] = z;
}

// A data field is handed over as one value, while SetFreezeRotation takes three, so this unpacks
// the [x, y, z] flags.
void Rigidbody::ReadFreezeRotation(physics_data::AxisFlags axes) {
  SetFreezeRotation(axes.value[0], axes.value[1], axes.value[2]);
}

void Rigidbody::ReadFreezePosition(physics_data::AxisFlags axes) {
  SetFreezePosition(axes.value[0], axes.value[1], axes.value[2]);
}

// Leaves velocity_ alone and adds to one of two sums, an acceleration or a velocity change. With
// mass 2 and a force of (10, 0, 0), Force adds 5 to the acceleration and Impulse adds 5 to the
// velocity change, while Acceleration and VelocityChange add the full 10. The mass is read now, so
// a later SetMass does not rescale what was already added.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!IsFinite(force))
    return LogRejected(*this, "Rigidbody", "force", "is not finite: " + Describe(force));
  // Tested after the finite check, so a bad vector is reported even for a kinematic body.
  if (isKinematic_) return;
  switch (mode) {
    case ForceMode::Force:
      linearAcceleration_ += force / mass_;
      break;
    case ForceMode::Acceleration:
      linearAcceleration_ += force;
      break;
    case ForceMode::Impulse:
      linearDeltaV_ += force / mass_;
      break;
    case ForceMode::VelocityChange:
      linearDeltaV_ += force;
      break;
  }
}

void Rigidbody::AddRelativeForce(Vec3 localForce, ForceMode mode) {
  // Only the rotation is applied, so the object's scale does not change the strength of the force.
  // AddForce does the finite check on the result.
  AddForce(transform().rotation() * localForce, mode);
}

// Unlike AddForce, nothing is divided here: the response to a torque depends on the body's inertia
// about the axis, not on mass alone. Torque and angular impulse therefore keep sums of their own,
// apart from the two modes that ignore inertia.
void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!IsFinite(torque))
    return LogRejected(*this, "Rigidbody", "torque", "is not finite: " + Describe(torque));
  if (isKinematic_) return;
  switch (mode) {
    case ForceMode::Force:
      torque_ += torque;
      break;
    case ForceMode::Acceleration:
      angularAcceleration_ += torque;
      break;
    case ForceMode::Impulse:
      angularImpulse_ += torque;
      break;
    case ForceMode::VelocityChange:
      angularDeltaV_ += torque;
      break;
  }
}

void Rigidbody::AddRelativeTorque(Vec3 localTorque, ForceMode mode) {
  AddTorque(transform().rotation() * localTorque, mode);
}

Vec3 Rigidbody::worldCenterOfMass() const {
  // The offset turns with the body but is not scaled: centerOfMass_ of (0, 1, 0) lies one world
  // unit from the position even on an object scaled by 2.
  return transform().position() + transform().rotation() * centerOfMass_;
}

Vec3 Rigidbody::GetPointVelocity(Vec3 worldPoint) const {
  // Rigid motion: the linear velocity plus the spin crossed with the arm from the centre of mass,
  // so angularVelocity_ counts in radians per second. A body at rest spinning at (0, 2, 0) moves a
  // point 3 units to its right at (0, 0, -6).
  return velocity_ + glm::cross(angularVelocity_, worldPoint - worldCenterOfMass());
}

Vec3 Rigidbody::GetRelativePointVelocity(Vec3 localPoint) const {
  return GetPointVelocity(transform().TransformPoint(localPoint));
}

// ---------------------------------------------------------------- Collider

Collider::~Collider() {
  // handle() can allocate an entry for a collider that was never enabled, so the release depends
  // on world_ and not on whether OnEnable ran.
  if (world_) world_->Release(*this);
}

void Collider::OnEnable() {
  // Called for its side effect: the first call finds the world and allocates the handle. It has to
  // come before the test of world_, which is null until then.
  handle();
  if (world_) world_->Register(*this);
  // The world re-reads a static collider only when its pose is told stale.
  WatchTransform(true);
}

void Collider::OnDisable() {
  // The watch ends before the collider leaves the world, the reverse of the order in OnEnable.
  WatchTransform(false);
  if (world_) world_->Unregister(*this);
}

// No version bump is needed for a move, since PlacedShape() compares the pose itself.
void Collider::OnTransformChanged() {
  if (world_) world_->NoteMoved(*this);
}

// Call this after storing any value that MakeWorldShape reads. The new version makes PlacedShape()
// rebuild although the transform is unchanged, and NoteMoved tells the world; a size change
// without the bump would keep returning the old shape.
void Collider::ShapeChanged() {
  ++shapeVersion_;
  if (world_) world_->NoteMoved(*this);
}

void Collider::OnDestroy() {
  if (world_) world_->Release(*this);
}

void Collider::SetTrigger(bool trigger) {
  isTrigger_ = trigger;
  // The trigger flag is not part of the placed shape; the call is what passes the change on to the
  // world.
  ShapeChanged();
}

void Collider::SetCenter(Vec3 center) {
  if (!IsFinite(center))
    return LogRejected(*this, "Collider", "center", "is not finite: " + Describe(center));
  center_ = center;
  ShapeChanged();
}

void Collider::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    return LogRejected(*this, "Collider", "layer", "must be 0 to 31, got " + std::to_string(layer));
  }
  // Stored without ShapeChanged(), as are friction and bounciness: MakeWorldShape reads none of
  // them, so the placed shape stays valid.
  layer_ = layer;
}

void Collider::SetFriction(float friction) {
  if (!(friction >= 0) || !Finite(friction)) {
    return LogRejected(*this, "Collider", "friction",
                       "must be a finite number >= 0, got " + Describe(friction));
  }
  friction_ = friction;
}

void Collider::SetBounciness(float bounciness) {
  // NaN fails both comparisons and infinity fails the upper one, so no separate finite check is
  // needed.
  if (!(bounciness >= 0 && bounciness <= 1)) {
    return LogRejected(*this, "Collider", "bounciness",
                       "must be 0 to 1, got " + Describe(bounciness));
  }
  bounciness_ = bounciness;
}

// Searches this object first and then its ancestors, so the nearest usable body wins. A disabled
// body, or one on an object being destroyed, does not end the search: with a disabled body on the
// child and an enabled one on its parent, the parent's is returned. Nothing is cached, so the
// answer follows changes in the hierarchy, at the cost of a walk per call.
Rigidbody* Collider::attachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->parent()) {
    for (auto& c : t->gameObject().components()) {
      auto* body = dynamic_cast<Rigidbody*>(c.get());
      if (body && body->enabled() && !body->gameObject().isDestroying()) return body;
    }
  }
  return nullptr;
}

// Allocates on first use, so it also works before OnEnable. world_ doubles as the "already
// allocated" mark: setting it elsewhere without a handle would make this return an unallocated
// one.
ColliderHandle Collider::handle() const {
  if (!world_) {
    world_ = &scene().Module<PhysicsWorld>();
    handle_ = world_->Allocate(*this);
  }
  return handle_;
}

// Placing a shape costs a matrix product, a rotation to matrix and the
// scale's lengths; comparing what it was placed from costs a few loads. The
// world matrix and rotation (with the scale's signs, which a change of sign
// cannot leave both unchanged) are all that MakeWorldShape reads of the
// transform, so equal inputs give the very same shape.
const WorldShape& Collider::PlacedShape() const {
  const Transform& t = transform();
  const Mat4& matrix = t.localToWorldMatrix();
  Quat rotation = t.rotation();
  // placedValid_ comes first because the other stored values mean nothing until one shape has been
  // built. The comparison is by bits: 0 and -0 count as different, which costs only a rebuild, and
  // an unchanged NaN counts as equal, where == would force a rebuild on every call.
  if (!placedValid_ || placedVersion_ != shapeVersion_ ||
      std::memcmp(&matrix, &placedMatrix_, sizeof(Mat4)) != 0 ||
      std::memcmp(&rotation, &placedRotation_, sizeof(Quat)) != 0) {
    placed_ = physics_detail::MakeWorldShape(*this, matrix, rotation, t.lossyScale());
    placedMatrix_ = matrix;
    placedRotation_ = rotation;
    placedVersion_ = shapeVersion_;
    placedValid_ = true;
  }
  // A reference into the cache: a later call after a move or a shape change overwrites what it
  // refers to, so copy the shape to keep it.
  return placed_;
}

Bounds Collider::bounds() const {
  return PlacedShape().bounds();
}

ShapeDistance Collider::Distance(Vec3 worldPoint) const {
  return physics_detail::SignedDistance(PlacedShape(), worldPoint);
}

Vec3 Collider::ClosestPoint(Vec3 worldPoint) const {
  ShapeDistance d = Distance(worldPoint);
  // A distance of zero or less means the point is on or inside the shape, and it is then its own
  // closest point.
  return d.distance <= 0 ? worldPoint : d.point;
}

void BoxCollider::SetSize(Vec3 size) {
  // NaN < 0 is false, so the sign tests alone would let NaN through; IsFinite has to stay. A size
  // of zero is allowed.
  if (!IsFinite(size) || size.x < 0 || size.y < 0 || size.z < 0) {
    return LogRejected(*this, "BoxCollider", "size",
                       "must be finite and >= 0, got " + Describe(size));
  }
  size_ = size;
  ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
  if (!(radius >= 0) || !Finite(radius)) {
    return LogRejected(*this, "SphereCollider", "radius",
                       "must be a finite number >= 0, got " + Describe(radius));
  }
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
  if (!(radius >= 0) || !Finite(radius)) {
    return LogRejected(*this, "CapsuleCollider", "radius",
                       "must be a finite number >= 0, got " + Describe(radius));
  }
  radius_ = radius;
  ShapeChanged();
}

// A height below twice the radius is accepted here; MakeWorldShape turns it into a sphere.
void CapsuleCollider::SetHeight(float height) {
  if (!(height >= 0) || !Finite(height)) {
    return LogRejected(*this, "CapsuleCollider", "height",
                       "must be a finite number >= 0, got " + Describe(height));
  }
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
  // MakeWorldShape uses the direction as an index into a Vec3, so anything outside 0 to 2 would
  // read past the vector.
  if (direction < 0 || direction > 2) {
    return LogRejected(*this, "CapsuleCollider", "direction",
                       "must be 0, 1 or 2, got " + std::to_string(direction));
  }
  direction_ = direction;
  ShapeChanged();
}

// ---------------------------------------------------------------- world shapes

namespace physics_detail {

// The centre goes through the whole matrix, while the extents use only the scale and the axes only
// the rotation. PlacedShape() caches the result, so any new input read here must also be covered
// by its comparison or by ShapeChanged().
WorldShape MakeWorldShape(const Collider& c, const Mat4& world, Quat rotation, Vec3 scale) {
  Vec3 center = Vec3(world * Vec4(c.center(), 1));
  // A mirrored object has a negative scale, which would otherwise give negative extents and radii.
  Vec3 s = glm::abs(scale);
  switch (c.shape()) {
    case Collider::Shape::Box: {
      const auto& box = static_cast<const BoxCollider&>(c);
      // The box is given by half extents: size (2, 4, 6) under scale (1, 1, 2) becomes (1, 2, 6).
      return WorldShape::Box(center, glm::mat3_cast(rotation), box.size() * s * 0.5f);
    }
    case Collider::Shape::Sphere: {
      const auto& sphere = static_cast<const SphereCollider&>(c);
      // A sphere stays round under uneven scale by taking the largest factor: radius 0.5 under
      // scale (1, 3, 2) becomes 1.5.
      return WorldShape::Sphere(center, sphere.radius() * std::max(s.x, std::max(s.y, s.z)));
    }
    case Collider::Shape::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(c);
      int d = capsule.direction();
      // The modulo picks the two axes across the capsule: for d = 1 they are 2 and 0, so radius
      // 0.5 under scale (2, 1, 3) becomes 1.5.
      float radius = capsule.radius() * std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
      // The height includes both round ends, so the radius is taken off to get from the centre to
      // an end's centre. Height 2 with radius 0.5 gives 0.5. Height 0.5 with the same radius would
      // give -0.25; it is held at 0, both ends coincide and the shape is a sphere.
      float halfCore = std::max(0.0f, capsule.height() * s[d] * 0.5f - radius);
      Vec3 axis(0);
      axis[d] = 1;
      Vec3 dir = rotation * axis;
      return WorldShape::Capsule(center - dir * halfCore, center + dir * halfCore, radius);
    }
  }
  // Reached only if shape() returns none of the cases above; the result is then a single point at
  // the centre.
  return WorldShape::Sphere(center, 0);
}

}  // namespace physics_detail

// ---------------------------------------------------------------- data files

template <>
struct FieldCodec<physics_data::PositiveNumber> {
  static void Read(const Json& j, physics_data::PositiveNumber& out, ReadContext&,
                   const SourcePlace& at) {
    float v = reflect_detail::ReadNumber(j, at);
    // The same test as in SetMass, with the negated comparison catching NaN.
    if (!(v > 0) || !std::isfinite(v))
      reflect_detail::Fail(at, "must be greater than 0, found " + Describe(v));
    out.value = v;
  }
};

template <>
struct FieldCodec<physics_data::NonNegativeNumber> {
  static void Read(const Json& j, physics_data::NonNegativeNumber& out, ReadContext&,
                   const SourcePlace& at) {
    float v = reflect_detail::ReadNumber(j, at);
    if (!(v >= 0) || !std::isfinite(v))
      reflect_detail::Fail(at, "must be 0 or more, found " + Describe(v));
    out.value = v;
  }
};

template <>
struct FieldCodec<physics_data::UnitNumber> {
  static void Read(const Json& j, physics_data::UnitNumber& out, ReadContext&,
                   const SourcePlace& at) {
    float v = reflect_detail::ReadNumber(j, at);
    // As in SetBounciness, the range test alone refuses NaN and infinity.
    if (!(v >= 0 && v <= 1))
      reflect_detail::Fail(at, "must be between 0 and 1, found " + Describe(v));
    out.value = v;
  }
};

template <>
struct FieldCodec<physics_data::NonNegativeVec3> {
  static void Read(const Json& j, physics_data::NonNegativeVec3& out, ReadContext& ctx,
                   const SourcePlace& at) {
    Vec3 v;
    FieldCodec<Vec3>::Read(j, v, ctx, at);
    if (!IsFinite(v) || v.x < 0 || v.y < 0 || v.z < 0) {
      reflect_detail::Fail(at, "every component must be 0 or more, found " + Describe(v));
    }
    out.value = v;
  }
};

template <>
struct FieldCodec<physics_data::AxisIndex> {
  static void Read(const Json& j, physics_data::AxisIndex& out, ReadContext& ctx,
                   const SourcePlace& at) {
    int32_t v = 0;
    FieldCodec<int32_t>::Read(j, v, ctx, at);
    // Keeps the value usable as a vector index, the same range SetDirection accepts.
    if (v < 0 || v > 2)
      reflect_detail::Fail(at, "must be 0 (x), 1 (y) or 2 (z), found " + std::to_string(v));
    out.value = v;
  }
};

template <>
struct FieldCodec<physics_data::LayerIndex> {
  static void Read(const Json& j, physics_data::LayerIndex& out, ReadContext& ctx,
                   const SourcePlace& at) {
    int32_t v = 0;
    FieldCodec<int32_t>::Read(j, v, ctx, at);
    // Must stay the same range as in SetLayer, or files and code would accept different layers.
    if (v < 0 || v > 31)
      reflect_detail::Fail(at, "must be a layer from 0 to 31, found " + std::to_string(v));
    out.value = v;
  }
};

template <>
struct FieldCodec<physics_data::AxisFlags> {
  static void Read(const Json& j, physics_data::AxisFlags& out, ReadContext& ctx,
                   const SourcePlace& at) {
    // The length is checked before the loop reads j[0] to j[2], so a shorter array is never
    // indexed past its end.
    if (!j.is_array() || j.size() != 3) {
      reflect_detail::Fail(
          at, std::string("expected [x, y, z] booleans, found ") + reflect_detail::KindOf(j));
    }
    // The child place makes an error point at the element: a wrong second entry is reported at
    // index 1, not at the whole array.
    for (size_t i = 0; i < 3; ++i) FieldCodec<bool>::Read(j[i], out.value[i], ctx, at.Child(i));
  }
};

// The strings are the names used in data files, so renaming one breaks existing files. The codecs
// above must stay declared before this function, because a specialisation has to be declared
// before the first use that would instantiate it.
void RegisterPhysicsTypes(TypeRegistry& registry) {
  // Generic because each component type may have its own builder type. The builder is taken by
  // value and the caller goes on using its own, so this relies on copies of a builder filling the
  // same registration.
  auto AddColliderFields = [](auto builder) {
    builder.Property("isTrigger", &Collider::SetTrigger)
        .Property("center", &Collider::SetCenter)
        .Property("layer", &Collider::ReadLayer)
        .Property("friction", &Collider::ReadFriction)
        .Property("bounciness", &Collider::ReadBounciness);
  };
  registry.Component<Rigidbody>("Rigidbody")
      .Property("mass", &Rigidbody::ReadMass)
      .Property("drag", &Rigidbody::ReadDrag)
      .Property("angularDrag", &Rigidbody::ReadAngularDrag)
      .Property("useGravity", &Rigidbody::SetUseGravity)
      .Property("isKinematic", &Rigidbody::SetKinematic)
      .Property("velocity", &Rigidbody::SetVelocity)
      .Property("angularVelocity", &Rigidbody::SetAngularVelocity)
      .Property("freezeRotation", &Rigidbody::ReadFreezeRotation)
      .Property("freezePosition", &Rigidbody::ReadFreezePosition);

  auto box = registry.Component<BoxCollider>("BoxCollider");
  AddColliderFields(box);
  box.Property("size", &BoxCollider::ReadSize);

  auto sphere = registry.Component<SphereCollider>("SphereCollider");
  AddColliderFields(sphere);
  sphere.Property("radius", &SphereCollider::ReadRadius);

  auto capsule = registry.Component<CapsuleCollider>("CapsuleCollider");
  AddColliderFields(capsule);
  capsule.Property("radius", &CapsuleCollider::ReadRadius)
      .Property("height", &CapsuleCollider::ReadHeight)
      .Property("direction", &CapsuleCollider::ReadDirection);
}

}  // namespace engine
