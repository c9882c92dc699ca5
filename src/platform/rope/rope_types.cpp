// Registration of the rope components for data files.
#include "platform/rope/rope.h"

namespace engine {

// Ties the names used in data to the rope components: a Property goes through a Read function, a
// Field straight to the member, so renaming a string breaks data that uses it.
void RegisterRopeTypes(TypeRegistry& registry) {
  // Ranges are tested later, by CheckSettings in Awake or at the first step: substeps, for
  // instance, against 1 to 64.
  registry.Component<RopeSolver>("RopeSolver")
      .Property("substeps", &RopeSolver::ReadSubsteps)
      .Property("gravity", &RopeSolver::ReadGravity)
      .Property("damping", &RopeSolver::ReadDamping)
      .Property("collisionMargin", &RopeSolver::ReadCollisionMargin)
      .Property("layerMask", &RopeSolver::ReadLayerMask);
  registry.Component<Rope>("Rope")
      .Property("particleCount", &Rope::ReadParticleCount)
      .Property("length", &Rope::ReadLength)
      .Property("radius", &Rope::ReadRadius)
      .Property("mass", &Rope::ReadMass)
      .Property("stretchCompliance", &Rope::ReadStretchCompliance)
      .Property("bendCompliance", &Rope::ReadBendCompliance)
      .Field("startNode", &Rope::startNode_)
      .Field("endNode", &Rope::endNode_);
  // With "rope" left unset, Join takes the nearest Rope at or above this object.
  registry.Component<ParticleAttachment>("ParticleAttachment")
      .Field("rope", &ParticleAttachment::rope_)
      .Field("particleGroup", &ParticleAttachment::particleGroup_)
      .Field("target", &ParticleAttachment::target_);
  // With "body" unset, the link uses its own object's Rigidbody; finding none, it leads.
  registry.Component<RopeBodyLink>("RopeBodyLink")
      .Field("rope", &RopeBodyLink::rope_)
      .Field("particle", &RopeBodyLink::particle_)
      .Field("body", &RopeBodyLink::body_);
}

}  // namespace engine
