// Reading clip and controller documents.
//
// The files are written by hand, so every value is checked where it is read
// and the first problem throws a ReadError naming the file and the JSON
// pointer of the value (object keys escaped as RFC 6901 says, so a bone
// path "Hips/Spine" shows as "Hips~1Spine"). Unknown keys are errors: a
// misspelt "duraton" would otherwise silently fall back to a default.
// Controllers are resolved here (state and trigger indices), so an Animator
// never looks a name up while it plays; clips given by path are only named,
// and each animator loads them as it first enters their states.
#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "platform/animation/animation.h"

namespace engine {
namespace {

using reflect_detail::Fail;
using reflect_detail::KindOf;
using reflect_detail::ReadNumber;

// Checks shape only: `j` must be an object and its keys must be in `allowed`. It doesn't check
// that a key is present, so callers test `contains` before they index, since `[]` with a missing
// key on a const Json is undefined. `what` brings its own article ("a clip") because it is pasted
// into both messages.
void ExpectObject(const Json& j, const SourcePlace& at, const char* what,
                  std::initializer_list<std::string_view> allowed) {
  if (!j.is_object()) Fail(at, std::string("expected ") + what + " object, found " + KindOf(j));
  for (auto& [key, value] : j.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
    std::string list;
    for (std::string_view a : allowed) {
      if (!list.empty()) list += ", ";
      list += a;
    }
    // The place is the unknown key itself, not the object around it, so the pointer leads straight
    // to the misspelling.
    Fail(ChildKey(at, key), "unknown key '" + key + "' in " + what + " (known: " + list + ")");
  }
}

// The resource path of a file name as the loader gives it ("A/B.json" -> "A/B").
std::string ResourceName(const std::string& file) {
  constexpr std::string_view kExtension = ".json";
  // The size test is strict, so a file called just ".json" keeps its name instead of becoming
  // empty. For "A/B.json", 8 - 5 = 3 characters remain.
  if (file.size() > kExtension.size() && file.ends_with(kExtension)) {
    return file.substr(0, file.size() - kExtension.size());
  }
  return file;
}

float ReadNonNegative(const Json& j, const SourcePlace& at) {
  float v = ReadNumber(j, at);
  if (v < 0) Fail(at, "expected a number >= 0, found " + std::to_string(v));
  return v;
}

std::string ReadName(const Json& j, const SourcePlace& at) {
  std::string s = reflect_detail::ReadString(j, at);
  if (s.empty()) Fail(at, "expected a non-empty name");
  return s;
}

// The match is exact, so "Linear" is refused. A wrong string is quoted in the message, while for
// another kind of value the kind is named. `Fail` throws, which is why no return follows it.
Interpolation ReadInterpolation(const Json& j, const SourcePlace& at) {
  if (j.is_string()) {
    if (j == "linear") return Interpolation::Linear;
    if (j == "smooth") return Interpolation::Smooth;
  }
  Fail(at, "expected \"linear\" or \"smooth\", found " +
               (j.is_string() ? "'" + j.get<std::string>() + "'" : std::string(KindOf(j))));
}

// Reads [[time, [x, y, z]], ...] into keys of type Key, converting each
// value with `convert`.
template <class Key, class Convert>
std::vector<Key> ReadKeys(const Json& j, float duration, const SourcePlace& at, Convert convert) {
  if (!j.is_array())
    Fail(at, std::string("expected an array of [time, [x, y, z]] keys, found ") + KindOf(j));
  // An empty list in BoneCurves means that the channel is absent, so an empty array would
  // otherwise drop the channel without a word. The samplers also count on this: given one key they
  // return it, given more they read a pair.
  if (j.empty()) Fail(at, "expected at least one key");
  std::vector<Key> keys;
  keys.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    SourcePlace place = at.Child(i);
    const Json& key = j[i];
    if (!key.is_array() || key.size() != 2) {
      Fail(place, "expected a key [time, [x, y, z]], found " +
                      (key.is_array() ? "an array of " + std::to_string(key.size())
                                      : std::string(KindOf(key))));
    }
    float time = ReadNumber(key[0], place.Child(0));
    // Both ends are allowed: in a clip of 2 s, keys at 0 and at 2 pass and one at 2.1 fails.
    // `duration` must therefore have been read already.
    if (time < 0 || time > duration) {
      Fail(place.Child(0), "key time " + std::to_string(time) + " is outside the clip (0 to " +
                               std::to_string(duration) + " s)");
    }
    // Equal times are refused as well: 0, 0.5, 0.5 fails at the third key. FindSegment's binary
    // search needs this order, and keys are not sorted here as events are.
    if (!keys.empty() && time <= keys.back().time) {
      Fail(place.Child(0), "keys must be in increasing time order");
    }
    Vec3 value;
    // Writes three floats starting at `value.x`, which relies on x, y and z lying next to each
    // other in Vec3.
    reflect_detail::ReadFloats(key[1], &value.x, 3, place.Child(1), "[x, y, z]");
    keys.push_back({time, convert(value)});
  }
  return keys;
}

}  // namespace

// Serves both a clip document and a clip object written inside a controller state. The duration is
// read before bones and events because their times are checked against it, and the clip's
// interpolation before the bones that inherit it.
AnimationClip ReadAnimationClip(const Json& document, const SourcePlace& at) {
  ExpectObject(document, at, "a clip", {"duration", "interpolation", "bones", "events"});
  AnimationClip clip;
  // For a clip inside a controller this yields the controller's name, which ReadAnimatorController
  // then replaces.
  clip.name = ResourceName(at.file);
  if (!document.contains("duration")) Fail(at, "a clip needs a \"duration\" (seconds)");
  clip.duration = ReadNumber(document["duration"], at.Child("duration"));
  // The animator divides by the clip's length to count loops and to measure exit times, so a
  // length of zero must not get past this point.
  if (clip.duration < kMinClipDuration) {
    Fail(at.Child("duration"), "a clip lasts at least " + std::to_string(kMinClipDuration) + " s");
  }
  Interpolation clipInterpolation = Interpolation::Linear;
  if (document.contains("interpolation")) {
    clipInterpolation = ReadInterpolation(document["interpolation"], at.Child("interpolation"));
  }

  if (document.contains("bones")) {
    const Json& bones = document["bones"];
    SourcePlace bonesAt = at.Child("bones");
    if (!bones.is_object())
      Fail(bonesAt, std::string("expected an object of bone paths, found ") + KindOf(bones));
    for (auto& [path, curves] : bones.items()) {
      SourcePlace boneAt = ChildKey(bonesAt, path);
      if (path.empty()) Fail(boneAt, "a bone path must not be empty");
      ExpectObject(curves, boneAt, "a bone's curves",
                   {"interpolation", "position", "rotation", "scale"});
      BoneCurves bone;
      bone.path = path;
      bone.interpolation = clipInterpolation;
      // A bone's own setting replaces the clip's for all three of its channels; there is no
      // setting per channel.
      if (curves.contains("interpolation")) {
        bone.interpolation =
            ReadInterpolation(curves["interpolation"], boneAt.Child("interpolation"));
      }
      auto same = [](Vec3 v) { return v; };
      if (curves.contains("position")) {
        bone.position =
            ReadKeys<Vec3Key>(curves["position"], clip.duration, boneAt.Child("position"), same);
      }
      if (curves.contains("rotation")) {
        // Each key is converted on its own, so the path between two keys is not kept. Since
        // sampling takes the short way, keys of 0 and 270 degrees about one axis turn 90 degrees
        // backwards, and 0 to 360 does not turn at all. A long turn needs keys in between.
        bone.rotation =
            ReadKeys<RotationKey>(curves["rotation"], clip.duration, boneAt.Child("rotation"),
                                  [](Vec3 degrees) { return Euler(degrees); });
      }
      if (curves.contains("scale")) {
        bone.scale = ReadKeys<Vec3Key>(curves["scale"], clip.duration, boneAt.Child("scale"), same);
      }
      // ReadKeys refuses empty lists, so no channels here means none of the three keys was
      // written, for example a bone with only "interpolation".
      if (bone.channels() == 0)
        Fail(boneAt, "a bone needs \"position\", \"rotation\" or \"scale\" keys");
      clip.bones.push_back(std::move(bone));
    }
  }

  if (document.contains("events")) {
    const Json& events = document["events"];
    SourcePlace eventsAt = at.Child("events");
    if (!events.is_array())
      Fail(eventsAt, std::string("expected an array of events, found ") + KindOf(events));
    for (size_t i = 0; i < events.size(); ++i) {
      SourcePlace eventAt = eventsAt.Child(i);
      ExpectObject(events[i], eventAt, "an event", {"time", "function"});
      if (!events[i].contains("time") || !events[i].contains("function")) {
        Fail(eventAt, "an event needs a \"time\" and a \"function\"");
      }
      AnimationEvent event;
      event.time = ReadNumber(events[i]["time"], eventAt.Child("time"));
      if (event.time < 0 || event.time > clip.duration) {
        Fail(eventAt.Child("time"), "event time " + std::to_string(event.time) +
                                        " is outside the clip (0 to " +
                                        std::to_string(clip.duration) + " s)");
      }
      event.function = ReadName(events[i]["function"], eventAt.Child("function"));
      clip.events.push_back(std::move(event));
    }
    // Events may be written in any order, and the animator fires them in list order within a loop.
    // A stable sort keeps file order for equal times: a at 0.5, b at 0.2, c at 0.5 become b, a, c.
    // Sorting after the loop lets error places use the index in the file.
    std::stable_sort(
        clip.events.begin(), clip.events.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
  return clip;
}

// Returns -1 for an unknown name, which callers must test before indexing. It also works while
// `states` is still being filled, which is how the reader finds duplicates. States are only
// appended there, so an index once found stays right.
int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Besides resolving transitions, this turns the names given to an Animator's trigger methods into
// indices of its flags, which are sized from `triggers`.
int AnimatorController::FindTrigger(std::string_view name) const {
  for (size_t i = 0; i < triggers.size(); ++i) {
    if (triggers[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// Triggers and states are read first, whatever their order in the document, because the default
// state and the transitions are resolved to indices into them.
AnimatorController ReadAnimatorController(const Json& document, ReadContext& ctx,
                                          const SourcePlace& at) {
  ExpectObject(document, at, "a controller", {"triggers", "defaultState", "states", "transitions"});
  AnimatorController c;
  c.name = ResourceName(at.file);

  if (document.contains("triggers")) {
    const Json& triggers = document["triggers"];
    SourcePlace triggersAt = at.Child("triggers");
    if (!triggers.is_array())
      Fail(triggersAt,
           std::string("expected an array of trigger names, found ") + KindOf(triggers));
    for (size_t i = 0; i < triggers.size(); ++i) {
      std::string name = ReadName(triggers[i], triggersAt.Child(i));
      if (c.FindTrigger(name) >= 0)
        Fail(triggersAt.Child(i), "trigger '" + name + "' is declared twice");
      c.triggers.push_back(std::move(name));
    }
  }

  if (!document.contains("states")) Fail(at, "a controller needs \"states\"");
  const Json& states = document["states"];
  SourcePlace statesAt = at.Child("states");
  // An Animator starts in `defaultState` and indexes `states` with it unchecked, so a controller
  // without a state could not be played.
  if (!states.is_array() || states.empty()) {
    Fail(statesAt, std::string("expected a non-empty array of states, found ") +
                       (states.is_array() ? "an empty array" : KindOf(states)));
  }
  for (size_t i = 0; i < states.size(); ++i) {
    SourcePlace stateAt = statesAt.Child(i);
    const Json& s = states[i];
    ExpectObject(s, stateAt, "a state", {"name", "clip", "speed", "loop"});
    if (!s.contains("name")) Fail(stateAt, "a state needs a \"name\"");
    AnimatorState state;
    state.name = ReadName(s["name"], stateAt.Child("name"));
    // Reserving the name keeps "from": "*" unambiguous below.
    if (state.name == "*") Fail(stateAt.Child("name"), "'*' means any state and cannot name one");
    if (c.FindState(state.name) >= 0)
      Fail(stateAt.Child("name"), "state '" + state.name + "' is declared twice");
    if (s.contains("speed")) {
      state.speed = ReadNumber(s["speed"], stateAt.Child("speed"));
      // Negative speeds are refused because events and exit times are tested on an interval
      // running forward from the previous time. Speed 0 is allowed and holds the state's time
      // still.
      reflect_detail::CheckRange(state.speed, {0, kMaxStateSpeed}, stateAt.Child("speed"));
    }
    if (s.contains("loop"))
      FieldCodec<bool>::Read(s["loop"], state.loop, ctx, stateAt.Child("loop"));
    // A missing or null clip is valid: the state has no curves, shows the rest pose and counts as
    // 1 second long for exit times.
    if (s.contains("clip") && !s["clip"].is_null()) {
      const Json& clip = s["clip"];
      SourcePlace clipAt = stateAt.Child("clip");
      if (clip.is_string()) {
        // Whether the path leads to a clip is not tested here; an animator logs a missing one when
        // it loads the state.
        state.clipPath = clip.get<std::string>();
        if (state.clipPath.empty())
          Fail(clipAt, "expected a clip's resource path, found an empty string");
      } else if (clip.is_object()) {
        // Passing `clipAt` makes errors inside the clip point into the controller's document.
        AnimationClip inlineClip = ReadAnimationClip(clip, clipAt);
        // Log messages name clips, so this one gets a name that leads back to its state: state
        // "Run" of controller "A/B" gives "A/B#Run".
        inlineClip.name = c.name + "#" + state.name;
        state.clip = std::make_shared<const AnimationClip>(std::move(inlineClip));
      } else {
        Fail(clipAt, std::string("expected a clip's resource path or a clip object, found ") +
                         KindOf(clip));
      }
    }
    c.states.push_back(std::move(state));
  }

  if (document.contains("defaultState")) {
    SourcePlace defaultAt = at.Child("defaultState");
    std::string name = ReadName(document["defaultState"], defaultAt);
    c.defaultState = c.FindState(name);
    if (c.defaultState < 0) Fail(defaultAt, "no state named '" + name + "'");
  }

  // Every state gets a list, even an empty one, because the animator indexes this by the current
  // state without a check. It has to wait until all states are read.
  c.stateTransitions.resize(c.states.size());
  if (document.contains("transitions")) {
    const Json& transitions = document["transitions"];
    SourcePlace transitionsAt = at.Child("transitions");
    if (!transitions.is_array()) {
      Fail(transitionsAt,
           std::string("expected an array of transitions, found ") + KindOf(transitions));
    }
    for (size_t i = 0; i < transitions.size(); ++i) {
      SourcePlace tAt = transitionsAt.Child(i);
      const Json& t = transitions[i];
      ExpectObject(t, tAt, "a transition",
                   {"from", "to", "trigger", "exitTime", "duration", "canTransitionToSelf"});
      if (!t.contains("from") || !t.contains("to"))
        Fail(tAt, "a transition needs \"from\" and \"to\"");
      AnimatorTransition tr;
      std::string from = ReadName(t["from"], tAt.Child("from"));
      // For "*", `from` keeps its initial value, which the tests below compare with kAnyState.
      if (from != "*") {
        tr.from = c.FindState(from);
        if (tr.from < 0) Fail(tAt.Child("from"), "no state named '" + from + "'");
      }
      std::string to = ReadName(t["to"], tAt.Child("to"));
      // "*" fails here as an unknown state, since no state can bear that name.
      tr.to = c.FindState(to);
      if (tr.to < 0) Fail(tAt.Child("to"), "no state named '" + to + "'");
      if (t.contains("trigger")) {
        std::string trigger = ReadName(t["trigger"], tAt.Child("trigger"));
        tr.trigger = c.FindTrigger(trigger);
        if (tr.trigger < 0)
          Fail(tAt.Child("trigger"), "trigger '" + trigger + "' is not declared in \"triggers\"");
      }
      if (t.contains("exitTime")) {
        if (tr.from == AnimatorTransition::kAnyState) {
          Fail(tAt.Child("exitTime"),
               "a transition from any state (\"*\") cannot have an exit time");
        }
        // Measured in lengths of the state, not seconds: 0.75 of a 2 s clip is reached at clip
        // time 1.5. In a looping state it comes round again in each later loop, and 2.5 is first
        // reached halfway through the third.
        tr.exitTime = ReadNonNegative(t["exitTime"], tAt.Child("exitTime"));
      }
      // With neither condition the transition would be taken at the first chance. `exitTime` is
      // tested for presence, not value, so an exit time of 0 is enough.
      if (tr.trigger < 0 && !tr.exitTime)
        Fail(tAt, "a transition needs a \"trigger\" or an \"exitTime\"");
      // Counted in seconds scaled by the animator's speed but not by either state's speed. A
      // duration of 0 switches at once, without a blend.
      if (t.contains("duration"))
        tr.duration = ReadNonNegative(t["duration"], tAt.Child("duration"));
      if (t.contains("canTransitionToSelf")) {
        // The animator consults this flag only for transitions from any state. One whose "from"
        // and "to" name the same state restarts it without the flag.
        if (tr.from != AnimatorTransition::kAnyState) {
          Fail(tAt.Child("canTransitionToSelf"),
               "only a transition from any state (\"*\") can have it");
        }
        FieldCodec<bool>::Read(t["canTransitionToSelf"], tr.canTransitionToSelf, ctx,
                               tAt.Child("canTransitionToSelf"));
      }
      // Taken before the push below, so it is the position this transition will have. The lists
      // hold indices in document order, and that order is priority: the animator tries the
      // any-state list, then the current state's, and takes the first that qualifies.
      int index = static_cast<int>(c.transitions.size());
      if (tr.from == AnimatorTransition::kAnyState) {
        c.anyStateTransitions.push_back(index);
      } else {
        c.stateTransitions[tr.from].push_back(index);
      }
      c.transitions.push_back(tr);
    }
  }

  return c;
}

}  // namespace engine
