// ioc: the inversion-of-control framework the game is wired with.
//
// One Context per running game owns one Dispatcher, one Injector, one
// CommandBinder and one MediationBinder. Everything talks through the
// dispatcher, synchronously, on the main thread:
//
//   dispatcher.Dispatch(EEvents::RoundStart);            // no payload
//   dispatcher.Dispatch(EEvents::ObjectRemove, std::string("Door"));
//   dispatcher.AddListener(EEvents::RoundEnd, this, &ScoreView::OnRoundEnd);
//
// Keys. An EventKey is an enumeration type plus a value, so EGlobal 1 and
// EInput 1 are different keys. Any enumeration converts to a key.
//
// Dispatch. Dispatch builds an EventRecord (key + std::any payload; empty
// when there is none), tells the scene's DispatchObservers, runs the key's
// command binding to its end, then calls the key's listeners in the order
// they were added, over the list as it stood when the dispatch began: a
// listener added meanwhile is first called by the next dispatch, a listener
// removed before its turn is not called. Nested dispatches complete inside
// the outer one. A key with nothing bound does nothing.
//
// Listeners. A listener is a target object and one of its member functions,
// taking nothing or the EventRecord&. The pair is the listener's identity:
// adding it again changes nothing, removing it with a pair built anew removes
// it, removing one that is not there changes nothing. The dispatcher does not
// own targets. A target that is an engine object (a view, a component) is
// followed by its life token: once it is destroyed its listeners are skipped
// and dropped, so a listener it did not remove cannot call into freed memory.
//
// Listener sets. The game's objects add their listeners through a Listeners
// set they own, which removes what it added when it is cleared or destroyed:
//
//   listeners.Add(dispatcher, EGlobal::Lose, this, &LevelView::OnLose);
//   listeners.Remove(EGlobal::SwipeUp, this, &PlayerControllerView::InitInputs);
//
// Every View has one, `listeners`, cleared right after its removal from the
// context (OnDestroy, after the mediator's OnRemove), so a view's listeners
// go with it without a remove list. A set outliving its dispatcher is safe:
// it follows the dispatcher's life token and then removes nothing. A target
// that is not an engine object is not followed: it must hold its listeners
// in a set that dies no later than it does (a member of it), or remove them
// itself before it dies.
//
// Commands. A binding maps a key to one Command class or to a sequence of
// them. For each run every class is created anew, injected (the record of
// the dispatch is at hand as Injector::eventRecord()), executed and dropped.
// The steps of a sequence share one record; a step may replace its payload
// and the later steps, and the key's listeners, see the new one.
//
// Failures. A failure inside a command or a listener is a C++ exception. The
// framework does not catch it: it ends the dispatch that ran it (the rest of
// the sequence and the key's listeners do not run) and travels out to the
// engine callback that started the chain, whose Scene::Guard logs it. The
// dispatcher's own state stays consistent. Context::Launch is such an edge.
//
// Injection. The injector maps interfaces to classes with one shared
// instance each, created the first time something being injected asks for
// it, and injected itself right after creation (so a service may receive
// itself). Named values (the context dispatcher, under kContextDispatcher)
// are bound by name. Injection is explicit: each Injectable fills its own
// members in Inject(Injector&). Injected<T> is a weak, checked handle: empty
// when nothing is bound, or once the owner is gone.
//
// Views and mediators. A View is a component that registers with a context
// through its hook bubbleToContext(view, kind, finalTry), called by the view
// base at these moments (auto-registration is always on):
//   Awake       Add, finalTry false   if not yet registered and enabled and active
//   Start       Add, finalTry true    the same condition, still not registered
//   OnEnable    Enable
//   OnDisable   Disable
//   OnDestroy   Remove, then the view's `listeners` set is cleared
// The default hook looks for a ContextView on the view's object and its
// ancestors. On Add the context injects the view and, if its class has a
// mediation binding, adds the bound Mediator component to the view's object,
// sets the mediator's `View` member and calls its OnRegister. On Remove it
// calls the mediator's OnRemove and removes the mediator. Enable and Disable
// reach the mediator's OnEnabled / OnDisabled.
//
// Contexts. A Context is built on a ContextView and a Scene. Its set-up runs
// from Start(), which the most derived constructor calls last:
// addCoreComponents, instantiateCoreComponents (dispatcher, command binder,
// mediation binder), mapBindings, postBindings (mediates views that
// registered before the bindings existed) and Launch, which dispatches
// ContextEvent::Start. The first living context is the process-wide one that
// Context::firstContext() returns; it is set at the very start of
// construction and cleared when that context dies.
//
// Ownership. The context owns the dispatcher (shared, so Injected handles can
// tell when it is gone), the binders and, through the injector, every
// service instance; services die with the context, in reverse order of
// creation. Event records live as long as a command or listener holds them.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/reflect/reflect.h"
#include "platform/scene/scene.h"

namespace engine::ioc {

class Context;
class Injector;
class View;

// ------------------------------------------------------------------ keys

/// An enumeration type and a value.
class EventKey {
 public:
  template <class E>
  requires std::is_enum_v<E> EventKey(E value)
      : type_(typeid(E)), value_(static_cast<int32_t>(value)) {}

  std::type_index type() const { return type_; }
  int32_t value() const { return value_; }
  friend bool operator==(const EventKey& a, const EventKey& b) {
    return a.value_ == b.value_ && a.type_ == b.type_;
  }

 private:
  std::type_index type_;
  int32_t value_;
};

struct EventKeyHash {
  size_t operator()(const EventKey& key) const {
    return key.type().hash_code() * 31u + static_cast<size_t>(static_cast<uint32_t>(key.value()));
  }
};

/// The framework's own events.
enum class ContextEvent : int32_t { Start = 0 };

/// "EGlobal.StageLoad": the enumeration's registered name and member name
/// (the value's number when the member is unknown, the compiler's type name
/// when the enumeration is not registered).
std::string KeyName(const EventKey& key, const TypeRegistry& registry);

/// Registers the framework's enumerations (ContextEvent) by name.
void RegisterIocTypes(TypeRegistry& registry);

// ------------------------------------------------------------------ records

/// The key and the payload of one dispatch; the payload can be replaced.
class EventRecord {
 public:
  EventRecord(EventKey key, std::any payload) : key_(key), payload_(std::move(payload)) {}

  const EventKey& key() const { return key_; }
  const std::any& payload() const { return payload_; }
  std::any& payload() { return payload_; }
  void SetPayload(std::any payload) { payload_ = std::move(payload); }

 private:
  EventKey key_;
  std::any payload_;
};

/// Every dispatch of every dispatcher of a scene is reported here first:
/// scene.Module<DispatchObservers>(). Used by tools (the trace).
class DispatchObservers {
 public:
  using Observer = std::function<void(const EventRecord&)>;
  explicit DispatchObservers(Scene&) {}
  DispatchObservers() = default;

  int Add(Observer observer);
  void Remove(int id);
  bool empty() const { return observers_.empty(); }
  void Notify(const EventRecord& record) const;

 private:
  struct Entry {
    int id;
    Observer observer;
  };
  std::vector<Entry> observers_;
  int nextId_ = 1;
};

// ------------------------------------------------------------------ injection

/// Something the injector can fill: each class fills its own members.
class Injectable {
 public:
  virtual ~Injectable() = default;
  /// Called once, right after creation (services, commands) or at
  /// registration (views, mediators). Overrides call their base first.
  virtual void Inject(Injector& injector) {}
};

/// A weak, checked handle to an injected object: empty when nothing was
/// bound, or once its owner (the context) is gone.
template <class T>
class Injected {
 public:
  Injected() = default;
  explicit Injected(std::weak_ptr<T> target) : target_(std::move(target)) {}

  T* get() const { return target_.lock().get(); }
  explicit operator bool() const { return !target_.expired(); }
  T* operator->() const {
    T* p = get();
    LL_ASSERT(p, "injected member used while empty");
    return p;
  }
  T& operator*() const { return *operator->(); }

 private:
  std::weak_ptr<T> target_;
};

/// The name under which the context dispatcher is bound.
inline constexpr std::string_view kContextDispatcher = "dispatcher";

class Injector {
 public:
  explicit Injector(Scene& scene) : scene_(scene) {}
  ~Injector();
  Injector(const Injector&) = delete;
  Injector& operator=(const Injector&) = delete;

  /// The scene everything injected here runs in.
  Scene& scene() const { return scene_; }

  /// Binds interface I to class C, one shared instance created on first Get.
  /// Replaces an earlier binding of I (and forgets its instance, if any).
  template <class I, class C>
  void BindSingleton() {
    static_assert(std::is_base_of_v<I, C>, "the class must implement the interface");
    Binding& b = bindings_[std::type_index(typeid(I))];
    b.instance.reset();
    b.make = [] {
      auto object = std::make_shared<C>();
      Created made{std::shared_ptr<void>(std::static_pointer_cast<I>(object)), nullptr};
      if constexpr (std::is_base_of_v<Injectable, C>) made.injectable = object.get();
      return made;
    };
  }
  /// Whether the instance for I exists yet.
  template <class I>
  bool IsCreated() const {
    auto it = bindings_.find(std::type_index(typeid(I)));
    return it != bindings_.end() && it->second.instance;
  }

  /// The shared instance for I, created (and injected) now if it does not
  /// exist yet; empty when I is not bound.
  template <class I>
  Injected<I> Get() {
    std::shared_ptr<void> instance = Instance(std::type_index(typeid(I)));
    return Injected<I>(std::static_pointer_cast<I>(instance));
  }

  /// Binds a value by name (the context dispatcher, under kContextDispatcher).
  template <class T>
  void BindNamed(std::string name, std::shared_ptr<T> value) {
    named_.insert_or_assign(std::move(name), Named{std::type_index(typeid(T)),
                                                   std::shared_ptr<void>(std::move(value))});
  }
  /// The value bound under `name`; empty when there is none or its type differs.
  template <class T>
  Injected<T> GetNamed(std::string_view name) const {
    auto it = named_.find(std::string(name));
    if (it == named_.end() || it->second.type != std::type_index(typeid(T))) return {};
    return Injected<T>(std::static_pointer_cast<T>(it->second.value));
  }

  /// Injects `target` now.
  void Inject(Injectable& target) { target.Inject(*this); }

  /// The record of the dispatch whose command is being injected; empty
  /// outside a command's injection.
  const std::shared_ptr<EventRecord>& eventRecord() const { return eventRecord_; }

  /// Makes `record` the eventRecord() while it lives (used by the command binder).
  class EventScope {
   public:
    EventScope(Injector& injector, std::shared_ptr<EventRecord> record)
        : injector_(injector), previous_(std::exchange(injector.eventRecord_, std::move(record))) {}
    ~EventScope() { injector_.eventRecord_ = std::move(previous_); }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

   private:
    Injector& injector_;
    std::shared_ptr<EventRecord> previous_;
  };

 private:
  struct Created {
    std::shared_ptr<void> asInterface;  // points at the interface sub-object
    Injectable* injectable;
  };
  struct Binding {
    std::function<Created()> make;
    std::shared_ptr<void> instance;
  };
  struct Named {
    std::type_index type = typeid(void);
    std::shared_ptr<void> value;
  };
  std::shared_ptr<void> Instance(std::type_index type);

  Scene& scene_;
  std::unordered_map<std::type_index, Binding> bindings_;
  std::vector<std::shared_ptr<void>> creationOrder_;  // released in reverse
  std::unordered_map<std::string, Named> named_;
  std::shared_ptr<EventRecord> eventRecord_;
};

// ------------------------------------------------------------------ commands

/// One unit of work bound to a key; created for each run, then dropped.
class Command : public Injectable {
 public:
  virtual void Execute() = 0;
};

/// A key's command binding: one command, or a sequence run in order.
class CommandBinding {
 public:
  using Factory = std::unique_ptr<Command> (*)();

  /// Appends command class C. A binding that is not a sequence holds one.
  template <class C>
  CommandBinding& To() {
    static_assert(std::is_base_of_v<Command, C>);
    LL_ASSERT(isSequence_ || steps_->empty(), "a single binding holds one command; use InSequence");
    Mutable().push_back([]() -> std::unique_ptr<Command> { return std::make_unique<C>(); });
    return *this;
  }
  CommandBinding& InSequence() {
    isSequence_ = true;
    return *this;
  }
  bool isSequence() const { return isSequence_; }
  size_t size() const { return steps_->size(); }

 private:
  friend class CommandBinder;
  std::vector<Factory>& Mutable();
  // Shared with runs in progress, so re-binding while one runs is safe.
  std::shared_ptr<std::vector<Factory>> steps_ = std::make_shared<std::vector<Factory>>();
  bool isSequence_ = false;
};

class CommandBinder {
 public:
  explicit CommandBinder(Injector& injector) : injector_(injector) {}
  CommandBinder(const CommandBinder&) = delete;
  CommandBinder& operator=(const CommandBinder&) = delete;

  /// A new, empty binding for `key`, replacing any earlier one.
  CommandBinding& Bind(EventKey key);
  const CommandBinding* Find(EventKey key) const;

  /// Runs the binding of the record's key, if any, to its end.
  void Run(const std::shared_ptr<EventRecord>& record);

 private:
  Injector& injector_;
  std::unordered_map<EventKey, CommandBinding, EventKeyHash> bindings_;
};

// ------------------------------------------------------------------ dispatch

class Dispatcher {
 public:
  /// `observers` (may be null) must outlive the dispatcher.
  explicit Dispatcher(const DispatchObservers* observers = nullptr) : observers_(observers) {}
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  /// Commands of `binder` (may be null) run first on every dispatch.
  void SetCommandBinder(CommandBinder* binder) { commands_ = binder; }

  void Dispatch(EventKey key) { Dispatch(key, std::any()); }
  void Dispatch(EventKey key, std::any payload);

  /// `method` takes nothing or the EventRecord&.
  template <class T, class M>
  void AddListener(EventKey key, T* target, M method) {
    Add(key, Make(target, method));
  }
  template <class T, class M>
  void RemoveListener(EventKey key, T* target, M method) {
    Remove(key, Make(target, method));
  }
  /// Listeners of `key` that are in place now.
  size_t listenerCount(EventKey key) const;

 private:
  friend class Listeners;
  static constexpr size_t kMethodBytes = 16;  // a member-function pointer, Itanium ABI
  using MethodBytes = std::array<unsigned char, kMethodBytes>;
  using Invoke = void (*)(void* target, const MethodBytes& method, EventRecord& record);

  struct Listener {
    void* target;
    MethodBytes method;
    std::type_index methodType;
    Invoke invoke;
    uint64_t id = 0;  // this entry, never reused: what a Listeners set remembers
    bool removed = false;
    bool followed = false;           // the target is an engine object...
    std::weak_ptr<const char> life;  // ...alive while this holds
    bool Dead() const { return followed && life.expired(); }
    bool SameAs(const Listener& other) const {
      return target == other.target && methodType == other.methodType && method == other.method;
    }
  };
  struct KeyListeners {
    std::vector<Listener> entries;
    int walking = 0;     // dispatches walking this list now
    bool dirty = false;  // removed entries wait for the walks to end
  };

  template <class T, class C>
  requires std::is_base_of_v<C, T>
  static Listener Make(T* target, void (C::*method)()) {
    return MakeListener<C>(target, method, &CallPlain<C>);
  }
  template <class T, class C>
  requires std::is_base_of_v<C, T>
  static Listener Make(T* target, void (C::*method)(EventRecord&)) {
    return MakeListener<C>(target, method, &CallWithRecord<C>);
  }
  template <class C, class T, class M>
  static Listener MakeListener(T* target, M method, Invoke invoke) {
    static_assert(sizeof(M) <= kMethodBytes, "member-function pointer too large");
    Listener l{static_cast<void*>(static_cast<C*>(target)),
               {},
               std::type_index(typeid(M)),
               invoke,
               0,
               false,
               false,
               {}};
    std::memcpy(l.method.data(), &method, sizeof(M));
    if constexpr (std::is_base_of_v<Object, T>) {
      if (target) {
        l.followed = true;
        l.life = target->lifeToken();
      }
    }
    return l;
  }
  template <class C>
  static void CallPlain(void* target, const MethodBytes& bytes, EventRecord&) {
    void (C::*method)();
    std::memcpy(&method, bytes.data(), sizeof(method));
    (static_cast<C*>(target)->*method)();
  }
  template <class C>
  static void CallWithRecord(void* target, const MethodBytes& bytes, EventRecord& record) {
    void (C::*method)(EventRecord&);
    std::memcpy(&method, bytes.data(), sizeof(method));
    (static_cast<C*>(target)->*method)(record);
  }

  // The id of the entry made for `listener`; 0 when the pair was in place already.
  uint64_t Add(EventKey key, const Listener& listener);
  void Remove(EventKey key, const Listener& listener);
  // The id of the live entry that is `listener`'s pair, or 0.
  uint64_t Find(EventKey key, const Listener& listener) const;
  // Removes entry `id` of `key` if it is still in place (as Remove would).
  void RemoveEntry(EventKey key, uint64_t id);
  // Takes out entry `index` of `list`: marked while a dispatch walks it.
  static void TakeOut(KeyListeners& list, size_t index);
  // Calls the first `count` entries of `list` (null only when `count` is 0):
  // the list as it stood when the dispatch began.
  static void CallListeners(KeyListeners* list, size_t count, EventRecord& record);

  const DispatchObservers* observers_;
  CommandBinder* commands_ = nullptr;
  // Node-based: a KeyListeners stays put while other keys are added.
  std::unordered_map<EventKey, KeyListeners, EventKeyHash> listeners_;
  uint64_t nextId_ = 1;
  // Alive while the dispatcher is: Listeners sets hold it weakly.
  std::shared_ptr<const char> life_ = std::make_shared<const char>(0);
};

/// The listeners one owner added, on one dispatcher or several, removed
/// together by Clear() or by the set's destruction; Remove takes one out
/// mid-life. A set removes exactly the entries it made: a pair that was in
/// place already when the set added it stays when the set is cleared, and
/// an entry removed meanwhile by other means is not looked for again. Adding
/// and removing follow the dispatcher's rules (one entry per pair, the order
/// of adding, removal during a dispatch before its turn means not called).
/// Once a dispatcher is gone its entries are forgotten, not touched.
/// Move-only; a moved-from set is empty.
class Listeners {
 public:
  Listeners() = default;
  ~Listeners() { Clear(); }
  Listeners(const Listeners&) = delete;
  Listeners& operator=(const Listeners&) = delete;
  Listeners(Listeners&& other) noexcept : entries_(std::exchange(other.entries_, {})) {}
  Listeners& operator=(Listeners&& other) noexcept {
    if (this != &other) {
      Clear();
      entries_ = std::exchange(other.entries_, {});
    }
    return *this;
  }

  /// AddListener on `dispatcher`, remembered here when it made an entry.
  template <class T, class M>
  void Add(Dispatcher& dispatcher, EventKey key, T* target, M method) {
    const uint64_t id = dispatcher.Add(key, Dispatcher::Make(target, method));
    if (id != 0) entries_.push_back({&dispatcher, dispatcher.life_, key, id});
  }
  /// Removes the pair of `key` if this set made its entry; otherwise nothing.
  template <class T, class M>
  void Remove(EventKey key, T* target, M method) {
    RemoveMatching(key, Dispatcher::Make(target, method));
  }
  /// Removes every entry this set made that is still in place.
  void Clear();
  /// Whether it remembers no entry (some it remembers may have been removed
  /// by other means).
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    Dispatcher* dispatcher;          // valid while `life` holds
    std::weak_ptr<const char> life;  // the dispatcher's
    EventKey key;
    uint64_t id;
  };
  void RemoveMatching(EventKey key, const Dispatcher::Listener& pair);

  std::vector<Entry> entries_;
};

// ------------------------------------------------------------------ views

/// The kind of a registration request.
enum class RegistrationKind : int32_t { Add = 0, Remove = 1, Enable = 2, Disable = 3 };

/// The component the framework adds next to a registered view.
class Mediator : public Component, public Injectable {
 public:
  void Inject(Injector& injector) override;
  virtual void OnRegister() {}
  virtual void OnRemove() {}
  virtual void OnEnabled() {}
  virtual void OnDisabled() {}

 protected:
  Injected<Dispatcher> dispatcher;

 private:
  // A mediator hears of its view through OnEnabled / OnDisabled. The
  // component's own callbacks of nearly the same names are closed, so that a
  // mediator that means one cannot override the other by mistake.
  void OnEnable() final {}
  void OnDisable() final {}
};

/// A behaviour component that registers with a context (see the header).
class View : public Component, public Injectable {
 public:
  /// Set once the view has been added to a context.
  bool registeredWithContext = false;

  /// The registration hook. The default looks for a ContextView on this
  /// object and its ancestors and registers with its context.
  virtual void bubbleToContext(View& view, RegistrationKind kind, bool finalTry);

  /// The mediator added at registration, or null.
  Mediator* mediator() const { return mediator_.Get(); }

 protected:
  /// The view's dispatcher listeners: cleared right after its removal.
  Listeners listeners;

  // Registration happens exactly here; views put their behaviour in their
  // registration callbacks and in Update / FixedUpdate / LateUpdate.
  void Awake() final;
  void Start() final;
  void OnEnable() final;
  void OnDisable() final;
  void OnDestroy() final;

 private:
  friend class MediationBinder;
  bool ShouldRegister() const {
    return !registeredWithContext && enabled() && gameObject().activeInHierarchy();
  }
  Ref<Mediator> mediator_;
};

/// View class -> mediator class. M must have a member `Ref<V> View`.
class MediationBinder {
 public:
  explicit MediationBinder(Injector& injector) : injector_(injector) {}
  MediationBinder(const MediationBinder&) = delete;
  MediationBinder& operator=(const MediationBinder&) = delete;

  template <class V, class M>
  void Bind() {
    static_assert(std::is_base_of_v<View, V> && std::is_base_of_v<Mediator, M>);
    bindings_[std::type_index(typeid(V))] = [](View& view) -> Mediator& {
      M& mediator = view.gameObject().AddComponent<M>();
      mediator.View = Ref<V>(static_cast<V*>(&view));
      return mediator;
    };
  }

  /// Adds the bound mediator (if any and none yet), injects it, sets its
  /// View and calls its OnRegister.
  void Mediate(View& view);
  /// Calls the mediator's OnRemove and removes the mediator.
  void Unmediate(View& view);
  void Enable(View& view);
  void Disable(View& view);

 private:
  Injector& injector_;
  std::unordered_map<std::type_index, std::function<Mediator&(View&)>> bindings_;
};

// ------------------------------------------------------------------ contexts

/// The component at the root of a context's scene objects; it owns the context.
class ContextView : public Component {
 public:
  ~ContextView() override;
  Context* context() const { return context_.get(); }
  void SetContext(std::unique_ptr<Context> context);

 private:
  std::unique_ptr<Context> context_;
};

class Context {
 public:
  /// Becomes the first context if there is none. Derived constructors call
  /// Start() last.
  Context(ContextView& view, Scene& scene);
  virtual ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  /// The process-wide first living context, or null.
  static Context* firstContext();

  ContextView* contextView() const { return contextView_.Get(); }
  Scene& scene() const { return scene_; }
  Injector& injectionBinder() { return injector_; }
  /// Exist from instantiateCoreComponents on.
  Dispatcher& dispatcher() const { return *dispatcher_; }
  const std::shared_ptr<Dispatcher>& sharedDispatcher() const { return dispatcher_; }
  CommandBinder& commandBinder() const { return *commandBinder_; }
  MediationBinder& mediationBinder() const { return *mediationBinder_; }

  // Registration requests from views.
  void AddView(View& view);
  void RemoveView(View& view);
  void EnableView(View& view);
  void DisableView(View& view);
  /// The request of `kind` for `view` (Add also marks it registeredWithContext).
  void HandleRegistration(View& view, RegistrationKind kind);

 protected:
  /// Runs the set-up steps and the launch.
  void Start();
  virtual void addCoreComponents() {}
  virtual void instantiateCoreComponents();
  virtual void mapBindings() {}
  /// Mediates the views that registered before the bindings existed.
  virtual void postBindings();
  /// Dispatches ContextEvent::Start; a failure in it is logged, not thrown.
  virtual void Launch();

 private:
  Scene& scene_;
  Ref<ContextView> contextView_;
  Injector injector_;
  std::shared_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<CommandBinder> commandBinder_;
  std::unique_ptr<MediationBinder> mediationBinder_;
  bool bindingsReady_ = false;
  std::vector<Ref<View>> earlyViews_;
};

}  // namespace engine::ioc
