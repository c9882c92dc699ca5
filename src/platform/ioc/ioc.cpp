// The inversion-of-control framework: keyed dispatch, command bindings,
// injection and mediation.
//
// Problem: the game wires every part through one dispatcher whose listeners
// may add and remove listeners, dispatch again, or throw, while a dispatch
// walks the list; and commands, services and views must receive shared
// objects without knowing who builds them.
//
// Approach: listeners live per key in a vector that a dispatch walks by
// index up to the size it had when the dispatch began. Removal during a walk
// only marks the entry; the vector is compacted when the last walk over it
// ends (a guard object does that even when a listener throws), so indices
// never shift under a walk and no allocation happens per dispatch without
// commands. A listener is identified by its target pointer and the bytes of
// its member-function pointer (plus the pointer's type). Command runs share
// one heap record so a command can keep it past the dispatch. Services are
// created on first Get and stored before they are injected, so a service
// asking for itself during its own injection gets itself, and cycles end.
//
// A Listeners set remembers the ids of the entries it made (ids are never
// reused), so clearing it removes exactly those, and it holds the
// dispatcher's life token, so a set that outlives its dispatcher touches
// nothing.
//
// Assumes: main thread only; a target that is not an engine object keeps its
// listeners in a set it owns or removes them before it dies (an engine
// object's go with it).
#include "platform/ioc/ioc.h"

#include <algorithm>

namespace engine::ioc {

// ------------------------------------------------------------------ keys

std::string KeyName(const EventKey& key, const TypeRegistry& registry) {
  if (const EnumInfo* info = registry.FindEnum(key.type())) {
    if (const std::string* member = info->NameOf(key.value())) return info->name + "." + *member;
    return info->name + "." + std::to_string(key.value());
  }
  return registry.NameOf(key.type()) + "." + std::to_string(key.value());
}

void RegisterIocTypes(TypeRegistry& registry) {
  registry.Enum<ContextEvent>("ContextEvent",
                              {{"Start", static_cast<int32_t>(ContextEvent::Start)}});
}

// ------------------------------------------------------------------ observers

int DispatchObservers::Add(Observer observer) {
  int id = nextId_++;
  observers_.push_back({id, std::move(observer)});
  return id;
}

void DispatchObservers::Remove(int id) {
  std::erase_if(observers_, [id](const Entry& e) { return e.id == id; });
}

void DispatchObservers::Notify(const EventRecord& record) const {
  const size_t count = observers_.size();
  for (size_t i = 0; i < count && i < observers_.size(); ++i) {
    Observer observer = observers_[i].observer;  // it may add or remove observers
    if (observer) observer(record);
  }
}

// ------------------------------------------------------------------ injection

Injector::~Injector() {
  for (auto& entry : bindings_) entry.second.instance.reset();
  named_.clear();
  while (!creationOrder_.empty()) creationOrder_.pop_back();
}

std::shared_ptr<void> Injector::Instance(std::type_index type) {
  auto it = bindings_.find(type);
  if (it == bindings_.end()) return nullptr;
  if (it->second.instance) return it->second.instance;
  Created made = it->second.make();
  // Stored before injection: the service may ask for itself.
  it->second.instance = made.asInterface;
  creationOrder_.push_back(made.asInterface);
  if (made.injectable) made.injectable->Inject(*this);
  return made.asInterface;
}

// ------------------------------------------------------------------ commands

std::vector<CommandBinding::Factory>& CommandBinding::Mutable() {
  // A run in progress keeps the old list.
  if (steps_.use_count() > 1) steps_ = std::make_shared<std::vector<Factory>>(*steps_);
  return *steps_;
}

CommandBinding& CommandBinder::Bind(EventKey key) {
  return bindings_.insert_or_assign(key, CommandBinding()).first->second;
}

const CommandBinding* CommandBinder::Find(EventKey key) const {
  auto it = bindings_.find(key);
  return it == bindings_.end() ? nullptr : &it->second;
}

void CommandBinder::Run(const std::shared_ptr<EventRecord>& record) {
  auto it = bindings_.find(record->key());
  if (it == bindings_.end()) return;
  std::shared_ptr<const std::vector<CommandBinding::Factory>> steps = it->second.steps_;
  for (CommandBinding::Factory make : *steps) {
    std::unique_ptr<Command> command = make();
    {
      Injector::EventScope scope(injector_, record);
      command->Inject(injector_);
    }
    command->Execute();
  }
}

// ------------------------------------------------------------------ dispatch

namespace {

// Holds a listener list still while a dispatch walks it.
class Walk {
 public:
  template <class List>
  explicit Walk(List* list) : walking_(list ? &list->walking : nullptr) {
    if (walking_) ++*walking_;
  }
  ~Walk() {
    if (walking_) --*walking_;
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

 private:
  int* walking_;
};

}  // namespace

void Dispatcher::Dispatch(EventKey key, std::any payload) {
  const CommandBinding* binding = commands_ ? commands_->Find(key) : nullptr;
  const bool observed = observers_ && !observers_->empty();

  // The listeners as they stand now; later additions are not called.
  KeyListeners* list = nullptr;
  size_t count = 0;
  if (auto it = listeners_.find(key); it != listeners_.end() && !it->second.entries.empty()) {
    list = &it->second;
    count = list->entries.size();
  }
  if (!binding && !list && !observed) return;

  struct Compact {
    KeyListeners* list;
    ~Compact() {
      if (list && list->walking == 0 && list->dirty) {
        std::erase_if(list->entries, [](const Listener& l) { return l.removed; });
        list->dirty = false;
      }
    }
  } compact{list};
  Walk walk(list);

  if (binding) {
    // Commands may keep the record (Injector::eventRecord), so it is shared.
    auto record = std::make_shared<EventRecord>(key, std::move(payload));
    if (observed) observers_->Notify(*record);
    commands_->Run(record);
    CallListeners(list, count, *record);
  } else {
    EventRecord record(key, std::move(payload));
    if (observed) observers_->Notify(record);
    CallListeners(list, count, record);
  }
}

void Dispatcher::CallListeners(KeyListeners* list, size_t count, EventRecord& record) {
  for (size_t i = 0; i < count; ++i) {
    Listener& entry = list->entries[i];
    if (entry.removed) continue;
    if (entry.Dead()) {  // dropped once the walks end
      entry.removed = true;
      list->dirty = true;
      continue;
    }
    // Copies of what the call needs: the vector may grow while it runs.
    const Invoke invoke = entry.invoke;
    void* const target = entry.target;
    const MethodBytes method = entry.method;
    invoke(target, method, record);
  }
}

uint64_t Dispatcher::Add(EventKey key, const Listener& listener) {
  KeyListeners& list = listeners_[key];
  // A dead target's listeners go first: a new target may stand at its address.
  if (list.walking == 0) {
    std::erase_if(list.entries, [](const Listener& l) { return l.Dead(); });
  }
  for (const Listener& l : list.entries) {
    if (!l.removed && !l.Dead() && l.SameAs(listener)) return 0;
  }
  list.entries.push_back(listener);
  list.entries.back().id = nextId_++;
  return list.entries.back().id;
}

void Dispatcher::TakeOut(KeyListeners& list, size_t index) {
  if (list.walking > 0) {
    list.entries[index].removed = true;
    list.dirty = true;
  } else {
    list.entries.erase(list.entries.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void Dispatcher::Remove(EventKey key, const Listener& listener) {
  auto it = listeners_.find(key);
  if (it == listeners_.end()) return;
  KeyListeners& list = it->second;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const Listener& l = list.entries[i];
    if (l.removed || l.Dead() || !l.SameAs(listener)) continue;
    TakeOut(list, i);
    return;
  }
}

uint64_t Dispatcher::Find(EventKey key, const Listener& listener) const {
  auto it = listeners_.find(key);
  if (it == listeners_.end()) return 0;
  for (const Listener& l : it->second.entries) {
    if (!l.removed && !l.Dead() && l.SameAs(listener)) return l.id;
  }
  return 0;
}

void Dispatcher::RemoveEntry(EventKey key, uint64_t id) {
  auto it = listeners_.find(key);
  if (it == listeners_.end()) return;
  KeyListeners& list = it->second;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    if (list.entries[i].id != id) continue;
    if (!list.entries[i].removed) TakeOut(list, i);
    return;
  }
}

// ------------------------------------------------------------------ listener sets

void Listeners::Clear() {
  // Taken out first: the set is empty whatever a removal leads to.
  std::vector<Entry> entries = std::exchange(entries_, {});
  for (const Entry& entry : entries) {
    if (!entry.life.expired()) entry.dispatcher->RemoveEntry(entry.key, entry.id);
  }
}

void Listeners::RemoveMatching(EventKey key, const Dispatcher::Listener& pair) {
  // Entries of dispatchers that are gone are forgotten on the way.
  std::erase_if(entries_, [](const Entry& e) { return e.life.expired(); });
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!(it->key == key)) continue;
    if (it->dispatcher->Find(key, pair) != it->id) continue;
    Dispatcher* dispatcher = it->dispatcher;
    const uint64_t id = it->id;
    entries_.erase(it);
    dispatcher->RemoveEntry(key, id);
    return;
  }
}

size_t Dispatcher::listenerCount(EventKey key) const {
  auto it = listeners_.find(key);
  if (it == listeners_.end()) return 0;
  return static_cast<size_t>(
      std::count_if(it->second.entries.begin(), it->second.entries.end(),
                    [](const Listener& l) { return !l.removed && !l.Dead(); }));
}

// ------------------------------------------------------------------ views

void Mediator::Inject(Injector& injector) {
  dispatcher = injector.GetNamed<Dispatcher>(kContextDispatcher);
}

void View::Awake() {
  if (ShouldRegister()) bubbleToContext(*this, RegistrationKind::Add, false);
}

void View::Start() {
  if (ShouldRegister()) bubbleToContext(*this, RegistrationKind::Add, true);
}

void View::OnEnable() {
  bubbleToContext(*this, RegistrationKind::Enable, false);
}
void View::OnDisable() {
  bubbleToContext(*this, RegistrationKind::Disable, false);
}
void View::OnDestroy() {
  bubbleToContext(*this, RegistrationKind::Remove, false);
  listeners.Clear();
}

void View::bubbleToContext(View& view, RegistrationKind kind, bool finalTry) {
  ContextView* contextView = gameObject().GetComponentInParent<ContextView>();
  Context* context = contextView ? contextView->context() : nullptr;
  if (context) context->HandleRegistration(view, kind);
}

void Context::HandleRegistration(View& view, RegistrationKind kind) {
  switch (kind) {
    case RegistrationKind::Add:
      AddView(view);
      view.registeredWithContext = true;
      break;
    case RegistrationKind::Remove:
      RemoveView(view);
      break;
    case RegistrationKind::Enable:
      EnableView(view);
      break;
    case RegistrationKind::Disable:
      DisableView(view);
      break;
  }
}

void MediationBinder::Mediate(View& view) {
  if (view.mediator_) return;  // a view has at most one mediator
  auto it = bindings_.find(std::type_index(typeid(view)));
  if (it == bindings_.end()) return;
  Mediator& mediator = it->second(view);
  view.mediator_ = Ref<Mediator>(mediator);
  injector_.Inject(mediator);
  mediator.OnRegister();
}

void MediationBinder::Unmediate(View& view) {
  Mediator* mediator = view.mediator_.Get();
  if (!mediator) return;
  view.mediator_.Reset();
  mediator->OnRemove();
  view.scene().Destroy(*mediator);
}

void MediationBinder::Enable(View& view) {
  if (Mediator* mediator = view.mediator_.Get()) mediator->OnEnabled();
}

void MediationBinder::Disable(View& view) {
  if (Mediator* mediator = view.mediator_.Get()) mediator->OnDisabled();
}

// ------------------------------------------------------------------ contexts

ContextView::~ContextView() = default;

void ContextView::SetContext(std::unique_ptr<Context> context) {
  context_ = std::move(context);
}

namespace {
Context* gFirstContext = nullptr;  // the process-wide first living context
}

Context::Context(ContextView& view, Scene& scene)
    : scene_(scene), contextView_(view), injector_(scene) {
  if (!gFirstContext) gFirstContext = this;
}

Context::~Context() {
  if (gFirstContext == this) gFirstContext = nullptr;
  if (dispatcher_) dispatcher_->SetCommandBinder(nullptr);
}

Context* Context::firstContext() {
  return gFirstContext;
}

void Context::Start() {
  addCoreComponents();
  instantiateCoreComponents();
  mapBindings();
  bindingsReady_ = true;
  postBindings();
  Launch();
}

void Context::instantiateCoreComponents() {
  dispatcher_ = std::make_shared<Dispatcher>(&scene_.Module<DispatchObservers>());
  injector_.BindNamed<Dispatcher>(std::string(kContextDispatcher), dispatcher_);
  commandBinder_ = std::make_unique<CommandBinder>(injector_);
  dispatcher_->SetCommandBinder(commandBinder_.get());
  mediationBinder_ = std::make_unique<MediationBinder>(injector_);
}

void Context::postBindings() {
  std::vector<Ref<View>> early;
  early.swap(earlyViews_);
  for (const Ref<View>& view : early) {
    if (View* v = view.Get()) AddView(*v);
  }
}

void Context::Launch() {
  scene_.Guard("context start", [&] { dispatcher_->Dispatch(ContextEvent::Start); });
}

void Context::AddView(View& view) {
  if (!bindingsReady_) {
    earlyViews_.push_back(Ref<View>(view));
    return;
  }
  injector_.Inject(view);
  mediationBinder_->Mediate(view);
}

void Context::RemoveView(View& view) {
  std::erase_if(earlyViews_, [&](const Ref<View>& v) { return v.Get() == &view; });
  if (mediationBinder_) mediationBinder_->Unmediate(view);
}

void Context::EnableView(View& view) {
  if (mediationBinder_) mediationBinder_->Enable(view);
}

void Context::DisableView(View& view) {
  if (mediationBinder_) mediationBinder_->Disable(view);
}

}  // namespace engine::ioc
