// settings: the game's only persistent state, a small key -> 32-bit integer store.
//
// Settings (the scene's: scene.Module<Settings>()) holds the values in
// memory and writes every change through to its SettingsStore at once, so a
// crash never loses an acknowledged write. scene.Module<Settings>() on its
// own keeps the values in memory only (tests); the app installs a file store:
//   scene.SetModule(std::make_unique<Settings>(scene, std::make_unique<FileSettingsStore>(path)));
//
// Two games may share one store (two windows on one file, two tabs of one
// page). A save therefore reads what is stored first and writes this game's
// changes over it (MergeSettings): a key this game did not change keeps what
// the other game wrote, a changed key takes the newer write, and a value set
// with SettingsMerge::Highest (a count of levels won, a passed tutorial)
// never goes down. After a save the values in memory are what was stored.
//
// The text (file or browser item) is one flat JSON object of key -> integer,
// written compactly:
//   {"Level_1_Tutorial":1,"level":3}
// and read the same way on every host (ReadSettingsText). A value that is
// not an integer in the 32-bit range ("level": 2147483648, 3.0, "3", [1])
// resets that key alone, with one error line naming it (the first
// kResetLinesShown keys; one more line counts the rest); the other keys are
// kept, and the text as it was is copied aside before the first save writes
// over it. A text that is not a JSON object at all (bad JSON, a NUL byte, a
// number no double holds, larger than 1 MiB) is set aside whole, one error
// line says what and where, and the game starts from empty settings. A
// damaged text that cannot be kept aside is never written over. Damaged
// copies are named "<name>.corrupt-<UTC time>" (DamagedCopyName).
//
// The file (FileSettingsStore): writes are atomic: a temporary file of this
// writer alone ("<name>.tmp-XXXXXX", same folder) is written, flushed and
// fsynced, then renamed over the old file (and the folder fsynced), so the
// file on disk is always one complete version; two games saving at once
// take turns (a lock on the folder), so neither loses the other's write.
// Temporary files a killed save left behind are removed at the next start
// (this file's own by name, owned by this user and untouched for
// kStaleTemporarySeconds; nothing else). Missing folders are created. A link
// is written through: its target is the file (created there when the link
// dangles; the target's folder must exist). A damaged file is moved aside
// (never deleted). Anything else is left alone, never moved or written: a
// path that is not an ordinary file (a device, a FIFO, a folder, a link to
// one), a file that cannot be read (permission denied) and a read-only file
// each give one error line, and the game plays from the values in memory
// (empty, or what the read-only file held) without saving. The path is
// checked so at load and again at every save, so what is put there during
// play is met the same way. A failed save logs an error and keeps the values
// (and the changes still to save) in memory; what the game writes it can
// always read back (a save that would pass 1 MiB is refused).
//
// Every key is a UTF-8 string (a key that is not is refused with an error
// line, so one bad key cannot break every later save). Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/log.h"
#include "platform/log/result.h"
#include "platform/scene/scene.h"

namespace engine {

/// How a change meets a value another game stored since this one last read.
enum class SettingsMerge {
  Newer,    // the change replaces it: the newer write wins
  Highest,  // the higher of the two is kept: a count or a flag that never goes down
};

/// A change this game made to one key and has not saved yet: a value (and
/// how it merges) or, with no value, a delete.
struct SettingsChange {
  std::optional<int32_t> value;
  SettingsMerge merge = SettingsMerge::Newer;
};
using SettingsChanges = std::map<std::string, SettingsChange>;

/// What a store holds once `changes` are saved over what it held
/// (`stored`): a changed key takes the change (the higher of the two for
/// SettingsMerge::Highest; a delete removes it), every other key stays.
std::map<std::string, int32_t> MergeSettings(std::map<std::string, int32_t> stored,
                                             const SettingsChanges& changes);

/// A stored text as the game reads it, the same on every host.
struct SettingsText {
  std::map<std::string, int32_t> values;  // the keys kept
  /// One line for each key whose value was reset, naming it and what it
  /// held: "the value of \"level\" is not a 32-bit integer (3.0)".
  std::vector<std::string> reset;
};

/// Keys reset at one load that are named each on a line of their own; the
/// rest are counted on one more line.
inline constexpr size_t kResetLinesShown = 10;

/// Reads a settings text: the keys kept and the ones reset, or a failure
/// saying what is wrong and where ("is not valid JSON (line 1, column 4 ...",
/// to follow the file's name) when it is not a JSON object at all. Of two
/// equal keys the last one counts.
Result<SettingsText> ReadSettingsText(std::string_view text);

/// The name a damaged copy of `name` is kept under: "<name>.corrupt-<UTC
/// time>", with "-2", "-3", ... added while `taken` says the name is in use.
std::string DamagedCopyName(std::string_view name,
                            const std::function<bool(const std::string&)>& taken);

/// Where the values live between runs.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  /// The stored values; empty when there are none. Never throws: problems
  /// are written to `log`.
  virtual std::map<std::string, int32_t> Load(Log& log) = 0;
  /// Reads what is stored now and writes `changes` over it (MergeSettings);
  /// `values`, this game's whole view, stands in for what is stored when
  /// that turns out damaged. Returns the values now stored, or nullopt when
  /// nothing was written (an error line says why, now or at load).
  virtual std::optional<std::map<std::string, int32_t>> Save(
      const std::map<std::string, int32_t>& values, const SettingsChanges& changes, Log& log) = 0;
};

/// Keeps the "stored" values in memory; for tests.
class MemorySettingsStore final : public SettingsStore {
 public:
  explicit MemorySettingsStore(std::map<std::string, int32_t> initial = {})
      : stored_(std::move(initial)) {}
  std::map<std::string, int32_t> Load(Log& log) override { return stored_; }
  std::optional<std::map<std::string, int32_t>> Save(const std::map<std::string, int32_t>& values,
                                                     const SettingsChanges& changes,
                                                     Log& log) override;

  const std::map<std::string, int32_t>& stored() const { return stored_; }
  /// Number of successful saves.
  int saves() const { return saves_; }
  /// Makes every following save fail (with an error line) until switched off.
  void SetFailSaves(bool fail) { failSaves_ = fail; }

 private:
  std::map<std::string, int32_t> stored_;
  int saves_ = 0;
  bool failSaves_ = false;
};

/// The desktop store: a JSON file written atomically (see the header comment).
class FileSettingsStore final : public SettingsStore {
 public:
  explicit FileSettingsStore(std::filesystem::path file);
  std::map<std::string, int32_t> Load(Log& log) override;
  std::optional<std::map<std::string, int32_t>> Save(const std::map<std::string, int32_t>& values,
                                                     const SettingsChanges& changes,
                                                     Log& log) override;

  const std::filesystem::path& file() const { return file_; }
  /// Bytes above which a settings file is taken as damaged.
  static constexpr uintmax_t kMaxFileBytes = 1024 * 1024;
  /// Seconds after its last write when a temporary file of a save is taken
  /// as abandoned (a save holds one for milliseconds).
  static constexpr int kStaleTemporarySeconds = 600;

 private:
  void LeaveAlone(const std::string& why, Log& log);

  std::filesystem::path file_;
  bool memoryOnly_ = false;  // the file is left alone: saves write nothing
};

/// A browser's string store (window.localStorage): each call may fail (a
/// store that is blocked, full or missing) and then says why.
class BrowserStorage {
 public:
  virtual ~BrowserStorage() = default;
  /// The item's text, exactly (NUL bytes included); nullopt when it is not
  /// there (`error` empty) or the store cannot be read (`error` says why).
  virtual std::optional<std::string> Get(const std::string& key, std::string& error) = 0;
  virtual bool Set(const std::string& key, const std::string& value, std::string& error) = 0;
  /// Copies an item to a new name inside the store, so not a character of
  /// it changes on the way. False and why when it cannot (full, gone).
  virtual bool Copy(const std::string& from, const std::string& to, std::string& error) = 0;
  virtual void Remove(const std::string& key) = 0;
  /// The names of the items that begin with `prefix`.
  virtual std::vector<std::string> KeysStartingWith(const std::string& prefix) = 0;
};

/// window.localStorage in the browser build; null elsewhere.
std::unique_ptr<BrowserStorage> MakeLocalStorage();

/// The web store: the same flat JSON object as the file, held in one item
/// of a BrowserStorage, read and merged the same way (see the header
/// comment). A damaged item is moved aside to "<key>.corrupt-<UTC time>"
/// (copied inside the store, then removed; at most kMaxDamagedCopies are
/// kept, the oldest go first) and is never written over or removed while
/// that copy cannot be made (a full store). A store that
/// cannot be read or written (blocked, full) is logged and play goes on with
/// the values in memory.
class LocalStorageSettingsStore final : public SettingsStore {
 public:
  /// Items longer than this are taken as damaged.
  static constexpr size_t kMaxTextBytes = 1024 * 1024;
  /// Damaged copies kept at most: a browser gives a page a few megabytes.
  static constexpr size_t kMaxDamagedCopies = 5;

  /// `key`: the item holding the settings, named by the application.
  LocalStorageSettingsStore(std::unique_ptr<BrowserStorage> storage, std::string key);
  std::map<std::string, int32_t> Load(Log& log) override;
  std::optional<std::map<std::string, int32_t>> Save(const std::map<std::string, int32_t>& values,
                                                     const SettingsChanges& changes,
                                                     Log& log) override;

 private:
  /// Copies the item aside: the copy's name, or nullopt and `error`.
  std::optional<std::string> KeepAside(std::string& error);

  std::unique_ptr<BrowserStorage> storage_;
  std::string key_;
};

/// $XDG_DATA_HOME/<folder>/settings.json, else ~/.local/share/<folder>/settings.json
/// (relative "<folder>/settings.json" when neither variable is set); the
/// application names the folder.
std::filesystem::path DefaultSettingsPath(std::string_view folder);

class Settings {
 public:
  using Observer = std::function<void(const std::string& key, std::optional<int32_t> value)>;

  /// In memory only.
  explicit Settings(Scene& scene);
  /// Loads the values from `store` now.
  Settings(Scene& scene, std::unique_ptr<SettingsStore> store);
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  bool HasKey(std::string_view key) const;
  /// The value of `key`, or `fallback` when it is not set.
  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  /// Sets and saves at once; `merge` says how the value meets one another
  /// game stored meanwhile.
  void SetInt(std::string_view key, int32_t value, SettingsMerge merge = SettingsMerge::Newer);
  /// Removes and saves at once; a key that is not set is ignored.
  void DeleteKey(std::string_view key);
  /// Removes every key this game holds and saves at once.
  void DeleteAll();
  /// Writes the changes not saved yet (changes already do this).
  void Save();

  /// Called after every write (with the value held once it is saved) and
  /// every delete (nullopt; DeleteAll reports each key it removed).
  /// Observers added or removed during a call apply from the next change.
  /// Returns an id for RemoveObserver.
  int AddObserver(Observer observer);
  void RemoveObserver(int id);

  /// Every key and value, in key order.
  const std::map<std::string, int32_t>& values() const { return values_; }

 private:
  void Notify(const std::string& key, std::optional<int32_t> value);
  void Flush();

  Scene& scene_;
  std::unique_ptr<SettingsStore> store_;
  std::map<std::string, int32_t> values_;
  SettingsChanges unsaved_;  // kept until a save takes them
  struct Entry {
    int id;
    std::shared_ptr<Observer> observer;
  };
  std::vector<Entry> observers_;
  int nextObserverId_ = 1;
};

}  // namespace engine
