/*
 * Exercises the dispatcher, its listener sets, the commands bound to keys, the injector, and the
 * views and contexts built on them. Most tests let the objects under test append words to a
 * Journal and then compare the whole of it, so a wrong order fails as surely as a lost or repeated
 * call. A dispatch tells its observers first, then runs the commands bound to the key, then the
 * listeners, and it passes the same record along. Commands and services are created by the code
 * under test and cannot be handed a journal, so they write through the globals gCounter and
 * gServiceJournal, which a test must set before the first one is built.
 */
#include "platform/ioc/ioc.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::ioc {
namespace {

// Keys::B and OtherKeys::One share the value 1 on purpose: a dispatcher that compared values alone
// would confuse them.
enum class Keys : int32_t { A = 0, B = 1, C = 2 };
enum class OtherKeys : int32_t { One = 1 };

using Journal = std::vector<std::string>;

// A listener target that notes every call.
struct Recorder {
  // Keeps a reference to the journal, so the journal must outlive the recorder. Several recorders
  // can share one, and their lines then interleave in call order.
  Recorder(Journal& journal, std::string name) : journal(journal), name(std::move(name)) {}
  void Plain() { journal.push_back(name); }
  void Other() { journal.push_back(name + ".other"); }
  // The cast throws std::bad_any_cast for a payload of another type. That is why the tests
  // dispatch std::string("hello") and not a bare literal, which a std::any would hold as a const
  // char*.
  void WithRecord(EventRecord& record) {
    journal.push_back(
        name + ":" +
        (record.payload().has_value() ? std::any_cast<std::string>(record.payload()) : "-"));
  }
  Journal& journal;
  std::string name;
};

struct DispatcherTest : ::testing::Test {
  // Declared first because both recorders refer to it, and members are destroyed in reverse order.
  Journal journal;
  Dispatcher dispatcher;
  Recorder a{journal, "a"};
  Recorder b{journal, "b"};
};

TEST_F(DispatcherTest, KeysAreTheirEnumerationAndValue) {
  dispatcher.AddListener(Keys::B, &a, &Recorder::Plain);
  dispatcher.AddListener(OtherKeys::One, &b, &Recorder::Plain);
  // Both listeners sit on the value 1, but only b is bound under OtherKeys, so a stays silent.
  dispatcher.Dispatch(OtherKeys::One);
  EXPECT_EQ(journal, (Journal{"b"}));
  dispatcher.Dispatch(Keys::C);  // nothing bound: nothing happens
  EXPECT_EQ(journal, (Journal{"b"}));
}

TEST_F(DispatcherTest, ListenersRunInTheOrderAddedAndReceiveTheRecord) {
  // b is added ahead of a, so the expected order can come only from the order of adding and not
  // from names. The target a appears twice, with two different methods.
  dispatcher.AddListener(Keys::A, &b, &Recorder::Plain);
  dispatcher.AddListener(Keys::A, &a, &Recorder::WithRecord);
  dispatcher.AddListener(Keys::A, &a, &Recorder::Plain);
  dispatcher.Dispatch(Keys::A, std::string("hello"));
  EXPECT_EQ(journal, (Journal{"b", "a:hello", "a"}));
}

// A listener is its target and its method.
TEST_F(DispatcherTest, ListenerIdentityIsTargetAndMethod) {
  struct Case {
    const char* what;
    // Receives the dispatcher and recorders of its own case, and must not dispatch: expected holds
    // the calls of the one dispatch that follows.
    std::function<void(Dispatcher&, Recorder&, Recorder&)> arrange;
    Journal expected;
  };
  const std::vector<Case> cases = {
      {"added twice is called once",
       [](Dispatcher& d, Recorder& a, Recorder&) {
         d.AddListener(Keys::A, &a, &Recorder::Plain);
         d.AddListener(Keys::A, &a, &Recorder::Plain);
       },
       {"a"}},
      {"added twice, removed once, is gone",
       [](Dispatcher& d, Recorder& a, Recorder&) {
         d.AddListener(Keys::A, &a, &Recorder::Plain);
         d.AddListener(Keys::A, &a, &Recorder::Plain);
         d.RemoveListener(Keys::A, &a, &Recorder::Plain);
       },
       {}},
      {"same method on two targets are two listeners",
       [](Dispatcher& d, Recorder& a, Recorder& b) {
         d.AddListener(Keys::A, &a, &Recorder::Plain);
         d.AddListener(Keys::A, &b, &Recorder::Plain);
       },
       {"a", "b"}},
      {"two methods of one target are two listeners",
       [](Dispatcher& d, Recorder& a, Recorder&) {
         d.AddListener(Keys::A, &a, &Recorder::Plain);
         d.AddListener(Keys::A, &a, &Recorder::Other);
       },
       {"a", "a.other"}},
      {"removing another target's pair leaves it",
       [](Dispatcher& d, Recorder& a, Recorder& b) {
         d.AddListener(Keys::A, &a, &Recorder::Plain);
         // Three near misses in a row: the wrong target, the wrong method and the wrong key.
         // Removing something that is not there is allowed and leaves the list as it was.
         d.RemoveListener(Keys::A, &b, &Recorder::Plain);
         d.RemoveListener(Keys::A, &a, &Recorder::Other);
         d.RemoveListener(Keys::B, &a, &Recorder::Plain);
       },
       {"a"}},
  };
  for (const Case& c : cases) {
    // These locals hide the fixture's members of the same names, so each case starts with an empty
    // journal and no listeners.
    Journal journal;
    Dispatcher dispatcher;
    Recorder a{journal, "a"}, b{journal, "b"};
    c.arrange(dispatcher, a, b);
    dispatcher.Dispatch(Keys::A);
    EXPECT_EQ(journal, c.expected) << c.what;
  }
}

// Listeners that change the list while a dispatch walks it.
struct Meddler {
  // The pointers are filled by aggregate initialisation in this order and are not owned. What they
  // point at must live as long as the meddler is dispatched to.
  Dispatcher* dispatcher;
  Journal* journal;
  Recorder* other;
  void AddOther() {
    journal->push_back("add");
    dispatcher->AddListener(Keys::A, other, &Recorder::Plain);
  }
  void RemoveOther() {
    journal->push_back("remove");
    dispatcher->RemoveListener(Keys::A, other, &Recorder::Plain);
  }
  void RemoveAndReAddOther() {
    RemoveOther();
    AddOther();
  }
  void RemoveSelf() {
    journal->push_back("self");
    // The entry being removed is the one now running, so the dispatcher has to finish a call whose
    // listener is already gone from its list.
    dispatcher->RemoveListener(Keys::A, this, &Meddler::RemoveSelf);
  }
  void DispatchB() {
    journal->push_back("before B");
    dispatcher->Dispatch(Keys::B);
    journal->push_back("after B");
  }
  void DispatchAOnce() {
    journal->push_back("inner A");
    // Must come before the inner dispatch. The inner walk takes the list as it then stands, so
    // with this listener still in it the calls would recurse without end.
    dispatcher->RemoveListener(Keys::A, this, &Meddler::DispatchAOnce);
    dispatcher->Dispatch(Keys::A);
  }
};

TEST_F(DispatcherTest, ListenersSeeTheListAsItStoodWhenTheDispatchBegan) {
  Meddler m{&dispatcher, &journal, &b};

  // Added during the dispatch: first called by the next one.
  dispatcher.AddListener(Keys::A, &m, &Meddler::AddOther);
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(journal, (Journal{"add"}));
  journal.clear();
  // AddOther asks for b again, but b is already in the list, so this adds nothing and b is called
  // once.
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(journal, (Journal{"add", "b"}));

  // Removed before its turn: not called, even when added back meanwhile.
  dispatcher.RemoveListener(Keys::A, &m, &Meddler::AddOther);
  dispatcher.AddListener(Keys::A, &m, &Meddler::RemoveAndReAddOther);  // b is before it now
  journal.clear();
  // The list is now b, then m. b has had its turn before m takes it out and puts it back, and the
  // new entry waits for the next dispatch, so "b" appears once and comes first.
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(journal, (Journal{"b", "remove", "add"}));

  Dispatcher fresh;
  Journal j2;
  Recorder late{j2, "late"};
  Meddler m2{&fresh, &j2, &late};
  fresh.AddListener(Keys::A, &m2, &Meddler::RemoveOther);
  fresh.AddListener(Keys::A, &late, &Recorder::Plain);
  fresh.AddListener(Keys::A, &m2, &Meddler::RemoveSelf);
  // The walk begins with three entries. RemoveOther takes out late before its turn, so "late" is
  // not written, and RemoveSelf still runs although an entry ahead of it has gone. Two removals
  // from three leave one.
  fresh.Dispatch(Keys::A);
  EXPECT_EQ(j2, (Journal{"remove", "self"}));
  EXPECT_EQ(fresh.listenerCount(Keys::A), 1u);  // RemoveOther stays
}

TEST_F(DispatcherTest, NestedDispatchesCompleteInsideTheOuterOne) {
  Meddler m{&dispatcher, &journal, &b};
  dispatcher.AddListener(Keys::A, &m, &Meddler::DispatchB);
  dispatcher.AddListener(Keys::B, &a, &Recorder::Plain);
  dispatcher.AddListener(Keys::A, &b, &Recorder::Plain);
  // The inner dispatch of B finishes before DispatchB returns, so "a" falls between the two notes,
  // and b, the second listener of A, comes after both.
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(journal, (Journal{"before B", "a", "after B", "b"}));

  // The same key again from inside: the inner walk is complete of its own,
  // and the outer one goes on with its snapshot.
  Dispatcher d;
  Journal j;
  Recorder r{j, "r"};
  Meddler again{&d, &j, &r};
  d.AddListener(Keys::A, &again, &Meddler::DispatchAOnce);
  d.AddListener(Keys::A, &r, &Recorder::Plain);
  // The outer walk holds again and r. The first call notes "inner A", removes itself and
  // dispatches A to r alone, which gives the first "r". The outer walk then reaches r itself and
  // gives the second.
  d.Dispatch(Keys::A);
  EXPECT_EQ(j, (Journal{"inner A", "r", "r"}));
  EXPECT_EQ(d.listenerCount(Keys::A), 1u);
}

TEST_F(DispatcherTest, ObserversHearEveryDispatchAtItsStart) {
  // Declared before the dispatcher that takes its address, so it is also destroyed after it.
  DispatchObservers observers;
  Dispatcher observed(&observers);
  Journal seen;
  observers.Add([&](const EventRecord& r) {
    seen.push_back(std::to_string(r.key().value()) + (r.payload().has_value() ? "+payload" : ""));
  });
  // The meddler writes into the same journal as the observer, which makes the order between
  // observing and listening visible. "1" lands between "before B" and "after B" because the nested
  // dispatch is observed at its own start.
  Meddler m{&observed, &seen, &a};
  observed.AddListener(Keys::A, &m, &Meddler::DispatchB);
  observed.Dispatch(Keys::A, std::string("x"));
  observed.Dispatch(Keys::C);  // nothing bound, still observed
  EXPECT_EQ(seen, (Journal{"0+payload", "before B", "1", "after B", "2"}));
}

// A component destroyed with its listeners still in place is not called: its
// listeners go with it, during a dispatch too, and one made at the same
// address afterwards is a listener of its own.
struct Listening : Component {
  void Heard() { ++heard; }
  void DestroyOther(EventRecord&) {
    // Nothing is left to destroy after the first call, so a further dispatch does nothing here.
    if (!other) return;
    scene().Destroy(other->gameObject());
    // Destroy only marks the object, and the flush makes it go at once. Without it the other
    // component would still be alive when its turn in the same dispatch comes.
    scene().FlushDestroyed();
    // The pointer dangles once the flush has run, so it is cleared for the check above.
    other = nullptr;
  }
  int heard = 0;
  Listening* other = nullptr;
};

TEST_F(DispatcherTest, ADestroyedComponentsListenersGoWithIt) {
  Scene scene;
  auto& gone = scene.CreateObject("gone").AddComponent<Listening>();
  auto& stays = scene.CreateObject("stays").AddComponent<Listening>();
  dispatcher.AddListener(Keys::A, &gone, &Listening::Heard);
  dispatcher.AddListener(Keys::A, &stays, &Listening::Heard);
  scene.Destroy(gone.gameObject());
  scene.FlushDestroyed();
  dispatcher.Dispatch(Keys::A);  // no RemoveListener: the dead one is skipped
  EXPECT_EQ(stays.heard, 1);
  // The entry of the destroyed component is not counted either, although nobody removed it by
  // hand.
  EXPECT_EQ(dispatcher.listenerCount(Keys::A), 1u);

  // Destroyed by an earlier listener of the same dispatch.
  auto& killer = scene.CreateObject("killer").AddComponent<Listening>();
  auto& victim = scene.CreateObject("victim").AddComponent<Listening>();
  killer.other = &victim;
  dispatcher.AddListener(Keys::B, &killer, &Listening::DestroyOther);
  dispatcher.AddListener(Keys::B, &victim, &Listening::Heard);
  dispatcher.Dispatch(Keys::B);
  // Checked through the count because victim refers to a destroyed component by now and its heard
  // field must not be read. The one entry left is the killer's.
  EXPECT_EQ(dispatcher.listenerCount(Keys::B), 1u);
}

// ------------------------------------------------------------ listener sets

// A target that is not an engine object: its set is how its listeners go with it.
struct SetOwner {
  // Its own address is registered as the listener target, so an owner must stay where it is while
  // its set has entries. Tests that hand one around keep it in a unique_ptr.
  SetOwner(Journal& journal, std::string name) : journal(journal), name(std::move(name)) {}
  void Heard() { journal.push_back(name); }
  // Destroying the victim destroys its listener set too, in the middle of the dispatch that is
  // calling this method.
  void DropFriend() {
    journal.push_back(name + " drops");
    victim.reset();
  }
  // Goes through the friend's set and not the dispatcher, so the set's own record of the entry is
  // dropped as well. With no friend set, only the note is written.
  void ResetFriend() {
    journal.push_back(name + " resets");
    if (friendSet) friendSet->Remove(Keys::A, friendTarget, &SetOwner::Heard);
  }
  void ClearOwnSet() {
    journal.push_back(name + " clears");
    listeners.Clear();
  }
  // Needs friendSet, friendTarget and dispatcher to be set first. Adding back makes a new entry,
  // which the running dispatch must not call. The journal shows just "resets", as adding writes no
  // note.
  void ReAddFriend() {
    ResetFriend();
    friendSet->Add(*dispatcher, Keys::A, friendTarget, &SetOwner::Heard);
  }
  Journal& journal;
  std::string name;
  Listeners listeners;
  std::unique_ptr<SetOwner> victim;  // an owner whose death is dispatched
  Listeners* friendSet = nullptr;
  SetOwner* friendTarget = nullptr;
  Dispatcher* dispatcher = nullptr;
};

TEST_F(DispatcherTest, AnOwnersListenersGoWithItsSet) {
  auto owner = std::make_unique<SetOwner>(journal, "owner");
  owner->listeners.Add(dispatcher, Keys::A, owner.get(), &SetOwner::Heard);
  owner->listeners.Add(dispatcher, Keys::B, owner.get(), &SetOwner::Heard);
  dispatcher.AddListener(Keys::A, &a, &Recorder::Plain);
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(journal, (Journal{"owner", "a"}));

  // The count of 1 for A below is the recorder, added directly to the dispatcher and so not tied
  // to any set. B had only the owner's entry and ends at 0.
  owner.reset();  // never removed its listeners by hand
  journal.clear();
  dispatcher.Dispatch(Keys::A);
  dispatcher.Dispatch(Keys::B);
  EXPECT_EQ(journal, (Journal{"a"}));
  EXPECT_EQ(dispatcher.listenerCount(Keys::A), 1u);
  EXPECT_EQ(dispatcher.listenerCount(Keys::B), 0u);
}

TEST_F(DispatcherTest, ASetOutlivingItsDispatcherTouchesNothing) {
  Listeners cleared;
  Listeners removed;
  {
    auto gone = std::make_unique<Dispatcher>();
    cleared.Add(*gone, Keys::A, &a, &Recorder::Plain);
    removed.Add(*gone, Keys::A, &b, &Recorder::Plain);
    // One set may hold entries of several dispatchers. Here one of the two is about to die, and
    // clearing must skip its entry and still remove this one.
    cleared.Add(dispatcher, Keys::A, &a, &Recorder::Plain);  // a second dispatcher, alive
  }
  // The dispatcher of this entry no longer exists, so removing must drop the set's own record
  // without calling into it. The live dispatcher's entry under the same key is untouched, hence
  // the count of 1.
  removed.Remove(Keys::A, &b, &Recorder::Plain);
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(dispatcher.listenerCount(Keys::A), 1u);
  cleared.Clear();
  EXPECT_TRUE(cleared.empty());
  EXPECT_EQ(dispatcher.listenerCount(Keys::A), 0u);
  {
    // Declared outside the inner block so that the dispatcher dies first and the set's destructor
    // runs against one that is gone.
    Listeners dies;
    {
      Dispatcher shortLived;
      dies.Add(shortLived, Keys::B, &a, &Recorder::Plain);
    }
  }  // its destructor after the dispatcher's: nothing to touch
}

// A set taken out during a dispatch of the same key keeps the dispatcher's
// rule: removed before its turn means not called, added meanwhile means
// first called by the next dispatch.
TEST_F(DispatcherTest, ASetResetDuringADispatchKeepsTheDispatchRules) {
  SetOwner first(journal, "first");
  SetOwner later(journal, "later");
  first.dispatcher = &dispatcher;
  first.friendSet = &later.listeners;
  first.friendTarget = &later;

  // One listener of another set reset before its turn.
  first.listeners.Add(dispatcher, Keys::A, &first, &SetOwner::ResetFriend);
  later.listeners.Add(dispatcher, Keys::A, &later, &SetOwner::Heard);
  // first runs and empties later's set before later has its turn, so Heard is not called. The one
  // entry left is first's own.
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(journal, (Journal{"first resets"}));
  EXPECT_TRUE(later.listeners.empty());
  EXPECT_EQ(dispatcher.listenerCount(Keys::A), 1u);

  // Reset and added again before its turn: not in this dispatch, in the next.
  first.listeners.Clear();
  first.listeners.Add(dispatcher, Keys::A, &first, &SetOwner::ReAddFriend);
  later.listeners.Add(dispatcher, Keys::A, &later, &SetOwner::Heard);
  journal.clear();
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(journal, (Journal{"first resets"}));
  // With first's entry gone, the next dispatch calls just what was added back during the last one,
  // so the journal holds "later" alone.
  first.listeners.Clear();
  journal.clear();
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(journal, (Journal{"later"}));
  later.listeners.Clear();

  // A listener that clears its own set: its later entries are not called.
  SetOwner self(journal, "self");
  // Both entries belong to the same set, so the first call removes its own entry and the one after
  // it. The recorder's entry, added directly, still gets its turn.
  self.listeners.Add(dispatcher, Keys::B, &self, &SetOwner::ClearOwnSet);
  self.listeners.Add(dispatcher, Keys::B, &self, &SetOwner::Heard);
  dispatcher.AddListener(Keys::B, &a, &Recorder::Plain);
  journal.clear();
  dispatcher.Dispatch(Keys::B);
  EXPECT_EQ(journal, (Journal{"self clears", "a"}));
  EXPECT_EQ(dispatcher.listenerCount(Keys::B), 1u);

  // An owner destroyed by an earlier listener of the same dispatch.
  SetOwner killer(journal, "killer");
  // The victim is owned by the killer and destroyed inside the dispatch. Its entry is added
  // second, so its death comes before its turn.
  killer.victim = std::make_unique<SetOwner>(journal, "victim");
  killer.listeners.Add(dispatcher, Keys::C, &killer, &SetOwner::DropFriend);
  killer.victim->listeners.Add(dispatcher, Keys::C, killer.victim.get(), &SetOwner::Heard);
  journal.clear();
  dispatcher.Dispatch(Keys::C);
  EXPECT_EQ(journal, (Journal{"killer drops"}));
  EXPECT_EQ(dispatcher.listenerCount(Keys::C), 1u);
}

// A set removes the entries it made, and only those.
TEST_F(DispatcherTest, ASetRemovesExactlyWhatItAdded) {
  struct Case {
    const char* what;
    // Some of these dispatch Keys::A themselves, and those calls count towards expected too. In
    // {"a", "a"} one call comes from here and one from the dispatch after the set is cleared,
    // while {"a.other"} comes from here alone.
    std::function<void(Dispatcher&, Listeners&, Recorder&)> arrange;
    Journal expected;  // Keys::A after the set is cleared
  };
  const std::vector<Case> cases = {
      {"added twice through the set, cleared once: gone",
       [](Dispatcher& d, Listeners& set, Recorder& a) {
         set.Add(d, Keys::A, &a, &Recorder::Plain);
         set.Add(d, Keys::A, &a, &Recorder::Plain);
       },
       {}},
      {"a pair in place before the set added it stays",
       [](Dispatcher& d, Listeners& set, Recorder& a) {
         d.AddListener(Keys::A, &a, &Recorder::Plain);
         // The pair is already in the list, so the set makes no entry and has nothing to take away
         // when it is cleared.
         set.Add(d, Keys::A, &a, &Recorder::Plain);
       },
       {"a"}},
      {"its entry removed and added again by other means stays",
       [](Dispatcher& d, Listeners& set, Recorder& a) {
         set.Add(d, Keys::A, &a, &Recorder::Plain);
         // The pair added back next looks the same but is a new entry. The set remembers the entry
         // it made, not the pair, so clearing leaves the new one in place.
         d.RemoveListener(Keys::A, &a, &Recorder::Plain);
         d.AddListener(Keys::A, &a, &Recorder::Plain);
       },
       {"a"}},
      {"Remove of a pair the set did not make leaves it",
       [](Dispatcher& d, Listeners& set, Recorder& a) {
         d.AddListener(Keys::A, &a, &Recorder::Plain);
         set.Remove(Keys::A, &a, &Recorder::Plain);
         d.Dispatch(Keys::A);
       },
       {"a", "a"}},
      {"a pair of another key or method is not taken by Remove",
       [](Dispatcher& d, Listeners& set, Recorder& a) {
         set.Add(d, Keys::A, &a, &Recorder::Other);
         // Each call differs from the set's entry in one part, first the key and then the method,
         // so both must leave it. The dispatch that follows proves it is still there.
         set.Remove(Keys::B, &a, &Recorder::Other);
         set.Remove(Keys::A, &a, &Recorder::Plain);
         d.Dispatch(Keys::A);
       },
       {"a.other"}},
      {"a moved set's entries go with its new owner",
       [](Dispatcher& d, Listeners& set, Recorder& a) {
         {
           Listeners first;
           first.Add(d, Keys::A, &a, &Recorder::Plain);
           Listeners second(std::move(first));
           // The entry passes through a move construction and then a move assignment. The dispatch
           // after the block shows that the dying sets did not take it along, and the absence of a
           // second "a" shows that clearing the last owner does.
           set = std::move(second);
         }  // the moved-from sets die and remove nothing
         d.Dispatch(Keys::A);
       },
       {"a"}},
  };
  for (const Case& c : cases) {
    Journal journal;
    Dispatcher dispatcher;
    Recorder a{journal, "a"};
    Listeners set;
    c.arrange(dispatcher, set, a);
    // Comes between arranging and dispatching, so whatever the last dispatch still calls is
    // something the set did not own.
    set.Clear();
    dispatcher.Dispatch(Keys::A);
    EXPECT_EQ(journal, c.expected) << c.what;
  }
}

// ------------------------------------------------------------ commands

struct Counter {
  // created minus destroyed is the number of commands alive at that moment, which AliveStep reads
  // from inside a run.
  int created = 0;
  int destroyed = 0;
  Journal steps;
};
Counter* gCounter = nullptr;  // commands are default-constructed by the binder

struct CountedCommand : Command {
  // Both constructor and destructor write through gCounter without a check, so it must point at a
  // counter for as long as a command exists.
  CountedCommand() { ++gCounter->created; }
  ~CountedCommand() override { ++gCounter->destroyed; }
  // Keeps a share of the record for Execute, so that what one step does to the payload is seen by
  // the steps that hold the same record.
  void Inject(Injector& injector) override { record = injector.eventRecord(); }
  std::shared_ptr<EventRecord> record;
};

struct ReadStep : CountedCommand {
  void Execute() override {
    // Writes "-" when the dispatch carried no payload, as Recorder::WithRecord does.
    gCounter->steps.push_back("read:" + (record->payload().has_value()
                                             ? std::any_cast<std::string>(record->payload())
                                             : std::string("-")));
  }
};
struct ReplaceStep : CountedCommand {
  void Execute() override {
    gCounter->steps.push_back("replace");
    // Changes the shared record itself, so later steps and the listeners read "replaced".
    record->SetPayload(std::string("replaced"));
  }
};
struct AliveStep : CountedCommand {
  void Execute() override {
    // Earlier steps are gone before a later one runs.
    gCounter->steps.push_back("alive " + std::to_string(gCounter->created - gCounter->destroyed));
  }
};
struct ThrowStep : CountedCommand {
  void Execute() override {
    gCounter->steps.push_back("throw");
    throw std::out_of_range("no such entry");
  }
};

struct CommandTest : DispatcherTest {
  CommandTest() {
    gCounter = &counter;
    dispatcher.SetCommandBinder(&binder);
  }
  // Runs before the members are destroyed, so a command still alive in one of them would find
  // gCounter null in its destructor.
  ~CommandTest() override { gCounter = nullptr; }
  Scene scene;
  Counter counter;
  // The scene, the injector and the binder are declared in this order because each is constructed
  // from the one before.
  Injector injector{scene};
  CommandBinder binder{injector};
};

TEST_F(CommandTest, ASequenceSharesOneRecordWhosePayloadAStepMayReplace) {
  // ReadStep stands at both ends so that the same code reads the payload before and after
  // ReplaceStep changes it.
  binder.Bind(Keys::A).InSequence().To<ReadStep>().To<AliveStep>().To<ReplaceStep>().To<ReadStep>();
  dispatcher.AddListener(Keys::A, &a, &Recorder::WithRecord);
  dispatcher.Dispatch(Keys::A, std::string("original"));
  EXPECT_EQ(counter.steps, (Journal{"read:original", "alive 1", "replace", "read:replaced"}));
  EXPECT_EQ(journal, (Journal{"a:replaced"}));  // listeners run after, on the same record
  EXPECT_EQ(counter.created, 4);
  EXPECT_EQ(counter.destroyed, 4);

  // Each run builds its commands anew, with that run's record.
  counter.steps.clear();
  // Without a payload the first step reads "-", so nothing of the last run's record has survived.
  // Four more commands bring the total from 4 to 8.
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(counter.steps, (Journal{"read:-", "alive 1", "replace", "read:replaced"}));
  EXPECT_EQ(counter.created, 8);
}

TEST_F(CommandTest, AFailureEndsTheDispatchThatRanItButNotTheDispatcher) {
  binder.Bind(Keys::A).InSequence().To<ReadStep>().To<ThrowStep>().To<ReadStep>();
  binder.Bind(Keys::B).To<ReadStep>();
  Meddler m{&dispatcher, &journal, &b};
  dispatcher.AddListener(Keys::C, &m, &Meddler::RemoveOther);
  dispatcher.AddListener(Keys::A, &a, &Recorder::Plain);

  EXPECT_THROW(dispatcher.Dispatch(Keys::A), std::out_of_range);
  EXPECT_EQ(counter.steps, (Journal{"read:-", "throw"}));  // neither the third step ...
  EXPECT_TRUE(journal.empty());                            // ... nor the listener
  // The throwing command and the step before it are both gone after unwinding, and the third step
  // was not built.
  EXPECT_EQ(counter.created, counter.destroyed);

  // At the engine's edge the failure is one error line and the game goes on.
  LogCapture log(scene.log());
  // Guard catches the exception, writes one error that joins its label to the exception's text,
  // and answers false.
  EXPECT_FALSE(scene.Guard("OnTriggerEnter", [&] { dispatcher.Dispatch(Keys::A); }));
  EXPECT_EQ(log.Errors("OnTriggerEnter: no such entry"), 1);
  counter.steps.clear();
  dispatcher.Dispatch(Keys::B);
  EXPECT_EQ(counter.steps, (Journal{"read:-"}));

  // A failure inside a nested dispatch ends the outer one too.
  struct Thrower {
    void Fail() { throw std::runtime_error("listener failed"); }
  } thrower;
  dispatcher.AddListener(Keys::B, &thrower, &Thrower::Fail);
  dispatcher.AddListener(Keys::C, &m, &Meddler::DispatchB);
  dispatcher.AddListener(Keys::C, &a, &Recorder::Other);
  journal.clear();
  // The first listener notes "remove", and the second notes "before B" and dispatches B, whose
  // listener throws. The exception leaves DispatchB before "after B" is written and also keeps the
  // third listener from being called.
  EXPECT_THROW(dispatcher.Dispatch(Keys::C), std::runtime_error);
  EXPECT_EQ(journal, (Journal{"remove", "before B"}));
  // The walks ended cleanly: listeners are intact and callable.
  dispatcher.RemoveListener(Keys::B, &thrower, &Thrower::Fail);
  journal.clear();
  // The same three listeners of C run again in full. This shows that the failed walk left no entry
  // behind half removed and no state that blocks the next dispatch.
  dispatcher.Dispatch(Keys::C);
  EXPECT_EQ(journal, (Journal{"remove", "before B", "after B", "a.other"}));
}

// ------------------------------------------------------------ injection

struct IClock {
  virtual ~IClock() = default;
  virtual int Now() = 0;
};
struct ILog {
  virtual ~ILog() = default;
  virtual IClock* clock() = 0;
};
struct IUnbound {
  virtual ~IUnbound() = default;
};

// Tests must reset this to null before their journal goes out of scope, as services and
// StartCommand write through it.
Journal* gServiceJournal = nullptr;

struct Clock : IClock, Injectable {
  Clock() { gServiceJournal->push_back("Clock created"); }
  ~Clock() override { gServiceJournal->push_back("Clock gone"); }
  void Inject(Injector& injector) override {
    // Asks for the very service that is being created. This works only if the injector stores the
    // instance before it injects it; otherwise the request would start a second creation.
    self = injector.Get<IClock>();
    gServiceJournal->push_back("Clock injected");
  }
  int Now() override { return 42; }
  // A handle to itself does not keep the clock alive: "Clock gone" is still written when the
  // injector goes.
  Injected<IClock> self;
};

struct LogService : ILog, Injectable {
  LogService() { gServiceJournal->push_back("Log created"); }
  ~LogService() override { gServiceJournal->push_back("Log gone"); }
  void Inject(Injector& injector) override {
    // The first request for the clock, so it is created and injected inside the injection of the
    // log service.
    clockService = injector.Get<IClock>();
    unbound = injector.Get<IUnbound>();
    dispatcher = injector.GetNamed<Dispatcher>(kContextDispatcher);
  }
  // Gives a plain pointer, good only while the injector that owns the clock exists.
  IClock* clock() override { return clockService.get(); }
  Injected<IClock> clockService;
  Injected<IUnbound> unbound;
  Injected<Dispatcher> dispatcher;
};

TEST(Injector, ServicesAreCreatedOnFirstNeedThenSharedAndInjectedAtCreation) {
  Journal journal;
  gServiceJournal = &journal;
  Scene scene;
  // Lives outside the block so that it can be asked again after the injector has gone.
  Injected<ILog> kept;
  {
    Injector injector(scene);
    auto dispatcher = std::make_shared<Dispatcher>();
    injector.BindNamed<Dispatcher>(std::string(kContextDispatcher), dispatcher);
    injector.BindSingleton<IClock, Clock>();
    injector.BindSingleton<ILog, LogService>();
    EXPECT_TRUE(journal.empty());  // binding creates nothing
    EXPECT_FALSE(injector.IsCreated<ILog>());

    // One request brings up both services. The log is constructed first, and its injection then
    // needs the clock, which gives "Log created", "Clock created", "Clock injected".
    Injected<ILog> log = injector.Get<ILog>();
    EXPECT_EQ(journal, (Journal{"Log created", "Clock created", "Clock injected"}));
    ASSERT_TRUE(log);
    EXPECT_EQ(log->clock()->Now(), 42);
    auto* service = static_cast<LogService*>(log.get());
    EXPECT_FALSE(service->unbound);  // an unbound interface stays empty
    EXPECT_EQ(service->dispatcher.get(), dispatcher.get());
    // The clock received itself; a second Get is the same instance.
    auto* clock = static_cast<Clock*>(injector.Get<IClock>().get());
    EXPECT_EQ(clock->self.get(), clock);
    EXPECT_EQ(injector.Get<ILog>().get(), log.get());
    // Still the three lines from the first request, so the later ones created nothing.
    EXPECT_EQ(journal.size(), 3u);
    EXPECT_FALSE(injector.Get<IUnbound>());
    kept = log;
    // Leaves the journal to the lines of the teardown. The log was created before the clock, so
    // the clock goes first.
    journal.clear();
  }
  // Released with the injector, newest first; handles now answer empty.
  EXPECT_EQ(journal, (Journal{"Clock gone", "Log gone"}));
  EXPECT_FALSE(kept);
  gServiceJournal = nullptr;
}

// ------------------------------------------------------------ views and contexts

struct TestView : View {
  explicit TestView(Journal* journal = nullptr) : journal(journal) {}
  void Inject(Injector& injector) override {
    dispatcher = injector.GetNamed<Dispatcher>(kContextDispatcher);
    Note("inject");
  }
  void Note(const std::string& what) {
    // A view built without a journal keeps quiet, which the default constructor argument relies
    // on.
    if (journal) journal->push_back(gameObject().name() + " " + what);
  }
  Journal* journal;
  Injected<Dispatcher> dispatcher;
};
// A class of its own with no mediation bound to it. The binding of its base class TestView must
// not be applied to it.
struct UnmediatedView : TestView {
  using TestView::TestView;
};

struct TestMediator : Mediator {
  // Must be set before OnRegister, which already uses it, and must still answer during OnRemove.
  Ref<TestView> View;
  void OnRegister() override { View->Note("register"); }
  void OnRemove() override { View->Note("remove"); }
  void OnEnabled() override { View->Note("enabled"); }
  void OnDisabled() override { View->Note("disabled"); }
};

// A view that listens from its registration and removes nothing by hand.
struct HearingView : TestView {
  using TestView::TestView;
  // Adds through the view's inherited set, so the entry goes with the view. The dispatcher arrives
  // by injection, so this may be called from registration on but not before.
  void Listen() { listeners.Add(*dispatcher, Keys::A, this, &HearingView::Heard); }
  void Heard() { Note("heard"); }
};
// Notes, when it goes after the view on the same object, what still listens.
struct Witness : Component {
  void OnDestroy() override {
    journal->push_back("then listening " + std::to_string(dispatcher->listenerCount(Keys::A)));
  }
  Journal* journal = nullptr;
  Dispatcher* dispatcher = nullptr;
};
struct HearingMediator : Mediator {
  Ref<HearingView> View;
  void OnRegister() override { View->Listen(); }
  void OnRemove() override {
    // Counts during the removal itself, when the view's own listener is still expected to be in
    // place.
    View->Note("remove, listening " + std::to_string(dispatcher->listenerCount(Keys::A)));
  }
};

struct StartCommand : Command {
  void Inject(Injector& injector) override { scene = &injector.scene(); }
  void Execute() override {
    if (gServiceJournal) gServiceJournal->push_back("start command");
    // The note is written before the throw, so a failing start still leaves "start command" in the
    // journal.
    if (failStart) throw std::runtime_error("start failed");
  }
  Scene* scene = nullptr;
  // Static because the binder constructs the command itself. It is shared by every test, so
  // whoever sets it must set it back.
  static inline bool failStart = false;
};

struct TestContext : Context {
  TestContext(ContextView& view, Scene& scene, Journal& journal)
      : Context(view, scene), journal(journal) {
    // Called here and not in the base constructor, because the virtual steps it runs reach this
    // class's overrides only once the base is complete. They also write to journal, which is bound
    // by now.
    Start();
  }
  void addCoreComponents() override {
    // Already compares against the finished choice of first context, so that choice is made before
    // this step runs.
    journal.push_back(std::string("addCoreComponents first=") +
                      (firstContext() == this ? "this" : "other"));
  }
  void instantiateCoreComponents() override {
    // The base step must run, since mapBindings next uses the binders.
    Context::instantiateCoreComponents();
    journal.push_back("instantiateCoreComponents");
  }
  void mapBindings() override {
    commandBinder().Bind(ContextEvent::Start).To<StartCommand>();
    mediationBinder().Bind<TestView, TestMediator>();
    mediationBinder().Bind<HearingView, HearingMediator>();
    journal.push_back("mapBindings");
  }
  Journal& journal;
};

struct ContextTest : ::testing::Test {
  ContextTest() {
    scene.log().SetEchoToStderr(false);
    gServiceJournal = &journal;
  }
  // Clears the global before the scene is destroyed, which happens after this body along with the
  // contexts in it.
  ~ContextTest() override { gServiceJournal = nullptr; }
  ContextView& MakeContext(const char* name = "context") {
    auto& cv = scene.CreateObject(name).AddComponent<ContextView>();
    // The context runs its whole start inside make_unique, so the view has no stored context until
    // that returns.
    cv.SetContext(std::make_unique<TestContext>(cv, scene, journal));
    return cv;
  }
  // Declared before the scene so that it outlives it: views may still write notes while the scene
  // is torn down.
  Journal journal;
  Scene scene;
};

TEST_F(ContextTest, SetUpRunsInOrderAndLaunchesInsideConstruction) {
  ContextView& cv = MakeContext();
  EXPECT_EQ(journal, (Journal{"addCoreComponents first=this", "instantiateCoreComponents",
                              "mapBindings", "start command"}));
  EXPECT_EQ(Context::firstContext(), cv.context());

  // A second living context is not the first one; the first one's death frees the place.
  journal.clear();
  ContextView& second = MakeContext("second");
  EXPECT_EQ(journal.front(), "addCoreComponents first=other");
  cv.SetContext(nullptr);
  // The place becomes empty when the first context dies. The second one, though alive, does not
  // move up into it.
  EXPECT_EQ(Context::firstContext(), nullptr);
  second.SetContext(nullptr);
}

TEST_F(ContextTest, AFailingStartIsLoggedAndTheContextLives) {
  LogCapture log(scene.log());
  StartCommand::failStart = true;
  ContextView& cv = MakeContext();
  // Reset right after the construction that needed it and before any check, so that a failing
  // check cannot leave it set for later tests.
  StartCommand::failStart = false;
  EXPECT_EQ(log.Errors("context start: start failed"), 1);
  ASSERT_NE(cv.context(), nullptr);
  EXPECT_EQ(Context::firstContext(), cv.context());
}

TEST_F(ContextTest, AViewRegistersOnceIsMediatedAndIsRemovedThroughItsMediator) {
  ContextView& cv = MakeContext();
  journal.clear();
  // Parented under the context view, which is how a view finds its context. The stray view in a
  // later test has no such parent and stays unregistered.
  auto& object = scene.CreateObject("v", &cv.transform());
  auto& view = object.AddComponent<TestView>(&journal);
  EXPECT_TRUE(view.registeredWithContext);
  // Adding the component is enough: injection, mediator and registration have run by the time
  // AddComponent returns, with injection first.
  EXPECT_EQ(journal, (Journal{"v inject", "v register", "v enabled"}));
  ASSERT_NE(view.mediator(), nullptr);
  EXPECT_EQ(object.GetComponent<TestMediator>(), view.mediator());
  EXPECT_EQ(static_cast<TestMediator*>(view.mediator())->View.Get(), &view);
  EXPECT_EQ(view.dispatcher.get(), &cv.context()->dispatcher());

  journal.clear();
  scene.Tick(0.02f);  // the first frame does not register it again
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(object.GetComponents<TestMediator>().size(), 1u);

  object.SetActive(false);
  object.SetActive(true);
  EXPECT_EQ(journal, (Journal{"v disabled", "v enabled"}));
  journal.clear();
  scene.Destroy(object);
  EXPECT_TRUE(journal.empty());  // at the end of the frame
  // Destroy takes effect here. The mediator hears "disabled" before "remove", and the view can
  // still write its notes for both.
  scene.Tick(0.02f);
  EXPECT_EQ(journal, (Journal{"v disabled", "v remove"}));
}

// Its listeners are there through its removal and go right after it, before
// its memory does, so a dispatch from then on calls nothing of it.
TEST_F(ContextTest, AViewsListenersGoWithItWithoutARemoveList) {
  ContextView& cv = MakeContext();
  Dispatcher& dispatcher = cv.context()->dispatcher();
  auto& object = scene.CreateObject("v", &cv.transform());
  object.AddComponent<HearingView>(&journal);
  // Added after the view, so its OnDestroy reports what is left once the view has been taken down.
  auto& witness = object.AddComponent<Witness>();
  witness.journal = &journal;
  witness.dispatcher = &dispatcher;
  journal.clear();
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(journal, (Journal{"v heard"}));

  journal.clear();
  scene.Destroy(object);
  scene.FlushDestroyed();
  // One listener during the mediator's OnRemove and none by the time the next component goes, so
  // the set is emptied between the two.
  const Journal removal{"v remove, listening 1", "then listening 0"};
  EXPECT_EQ(journal, removal);
  dispatcher.Dispatch(Keys::A);
  EXPECT_EQ(journal, removal);
}

TEST_F(ContextTest, RegistrationWaitsForAnActiveEnabledViewOrItsFirstFrame) {
  ContextView& cv = MakeContext();
  journal.clear();

  // Inactive at creation: registers when it first becomes active.
  auto& sleeper = scene.CreateObject("sleeper", &cv.transform());
  // Set inactive before the view is added. Otherwise the view would register at once, as in the
  // tests above.
  sleeper.SetActive(false);
  auto& sleeping = sleeper.AddComponent<TestView>(&journal);
  EXPECT_FALSE(sleeping.registeredWithContext);
  sleeper.SetActive(true);
  EXPECT_EQ(journal, (Journal{"sleeper inject", "sleeper register", "sleeper enabled"}));

  // Outside any context view, the default hook finds no context and does nothing.
  journal.clear();
  auto& stray = scene.CreateObject("stray").AddComponent<TestView>(&journal);
  // Gives the stray view its first frame, the second occasion on which it could register.
  scene.Tick(0.02f);
  EXPECT_FALSE(stray.registeredWithContext);
  EXPECT_TRUE(journal.empty());

  // A view class without a mediation binding is injected and gets no mediator.
  auto& plain = scene.CreateObject("plain", &cv.transform()).AddComponent<UnmediatedView>(&journal);
  // No "register" or "enabled" follows, since those notes are written by a mediator.
  EXPECT_EQ(journal, (Journal{"plain inject"}));
  EXPECT_TRUE(plain.registeredWithContext);
  EXPECT_EQ(plain.mediator(), nullptr);
}

TEST_F(ContextTest, ViewsThatRegisterBeforeTheBindingsAreMediatedAfterThem) {
  auto& cv = scene.CreateObject("context").AddComponent<ContextView>();
  // The default hook needs the stored context, so the early view uses the
  // context under construction through a hook of its own.
  struct FirstContextView : TestView {
    using TestView::TestView;
    // Looks the context up through the static first context, which is there while the constructor
    // still runs. Setting the flag keeps the view from being registered a second time later.
    void bubbleToContext(View& view, RegistrationKind kind, bool) override {
      if (Context* c = Context::firstContext(); c && kind == RegistrationKind::Add) {
        c->AddView(view);
        registeredWithContext = true;
      }
    }
  };
  struct Maker : Context {
    Maker(ContextView& cv, Scene& scene, Journal& journal) : Context(cv, scene), journal(journal) {
      Start();
    }
    void addCoreComponents() override {
      // Runs in the first step of the start, ahead of mapBindings, so the view is added to the
      // context before its mediator is bound.
      scene().CreateObject("early").AddComponent<FirstContextView>(&journal);
      journal.push_back("created early");
    }
    void mapBindings() override { mediationBinder().Bind<FirstContextView, TestMediator>(); }
    Journal& journal;
  };
  journal.clear();
  cv.SetContext(std::make_unique<Maker>(cv, scene, journal));
  // "created early" comes before "early inject", so the context holds the view back and deals with
  // it once the bindings exist.
  EXPECT_EQ(journal, (Journal{"created early", "early inject", "early register"}));
}

TEST(KeyName, NamesTheEnumerationAndTheMember) {
  TypeRegistry registry;
  RegisterIocTypes(registry);
  registry.Enum<Keys>("Keys", {{"A", 0}, {"B", 1}});
  EXPECT_EQ(KeyName(Keys::B, registry), "Keys.B");
  // C is left out of the registration above, so its number stands in for the name.
  EXPECT_EQ(KeyName(Keys::C, registry), "Keys.2");
  EXPECT_EQ(KeyName(ContextEvent::Start, registry), "ContextEvent.Start");
  // OtherKeys is not registered at all. The test fixes only the ".1" at the end and leaves open
  // what stands before it.
  EXPECT_NE(KeyName(OtherKeys::One, registry).find(".1"), std::string::npos);
}

}  // namespace
}  // namespace engine::ioc
