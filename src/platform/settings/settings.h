// settings: the game's only persistent state, a small key -> 32-bit integer store.
//
// Settings (the scene's: scene.Module<Settings>()) holds the values in
// memory and writes every change through to its SettingsStore at once, so a
// crash never loses an acknowledged write. scene.Module<Settings>() on its
// own keeps the values in memory only (tests); the app installs a file store:
//   scene.SetModule(std::make_unique<Settings>(scene, std::make_unique<FileSettingsStore>(path)));
//
// The file (FileSettingsStore) is one flat JSON object of key -> integer,
// written compactly:
//   {"Level_1_Tutorial":1,"level":3}
// Writes are atomic: a temporary file of this writer alone
// ("<name>.tmp-XXXXXX", same folder) is written, flushed and fsynced, then
// renamed over the old file (and the folder fsynced), so the file on disk is
// always one complete version, the last complete write wins, and two games
// on one file never spoil each other's writes. Missing folders are created.
// A link is written through: its target is the file.
//
// An ordinary file whose content cannot be used (bad JSON, not an object, a
// value that is not an integer in the 32-bit range, nested deeper than 8,
// larger than 1 MiB) is moved aside to "<name>.corrupt-<UTC timestamp>"
// (never deleted), one error line says what and where, and the game starts
// from empty settings. While a corrupt file could not be moved aside, saves
// refuse to overwrite it. Anything else is left alone, never moved or
// written: a path that is not an ordinary file (a device, a FIFO, a folder),
// a file that cannot be read (permission denied) and a read-only file each
// give one error line, and the game plays from the values in memory (empty,
// or what the read-only file held) without saving. A failed save logs an
// error and keeps the values in memory; what the game writes it can always
// read back (a save that would pass 1 MiB is refused).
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
#include "platform/scene/scene.h"

namespace engine {

/// Where the values live between runs.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  /// The stored values; empty when there are none. Never throws: problems
  /// are written to `log`.
  virtual std::map<std::string, int32_t> Load(Log& log) = 0;
  /// Replaces the stored values. False (after an error line) on failure.
  virtual bool Save(const std::map<std::string, int32_t>& values, Log& log) = 0;
};

/// Keeps the "stored" values in memory; for tests.
class MemorySettingsStore final : public SettingsStore {
 public:
  explicit MemorySettingsStore(std::map<std::string, int32_t> initial = {})
      : stored_(std::move(initial)) {}
  std::map<std::string, int32_t> Load(Log& log) override { return stored_; }
  bool Save(const std::map<std::string, int32_t>& values, Log& log) override;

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
  bool Save(const std::map<std::string, int32_t>& values, Log& log) override;

  const std::filesystem::path& file() const { return file_; }
  /// Bytes above which a settings file is taken as corrupt.
  static constexpr uintmax_t kMaxFileBytes = 1024 * 1024;

 private:
  bool MoveAside(const std::string& why, Log& log);
  void LeaveAlone(const std::string& why, Log& log);

  std::filesystem::path file_;
  std::filesystem::path target_;     // file_, or where its link leads
  bool corruptFileInPlace_ = false;  // a corrupt file could not be moved aside
  bool memoryOnly_ = false;          // the file is left alone: saves write nothing
};

/// A browser's string store (window.localStorage): Get and Set may fail (a
/// store that is blocked, full or missing); they then say why.
class BrowserStorage {
 public:
  virtual ~BrowserStorage() = default;
  /// The item's text; nullopt when it is not there (`error` empty) or the
  /// store cannot be read (`error` says why).
  virtual std::optional<std::string> Get(const std::string& key, std::string& error) = 0;
  virtual bool Set(const std::string& key, const std::string& value, std::string& error) = 0;
};

/// window.localStorage in the browser build; null elsewhere.
std::unique_ptr<BrowserStorage> MakeLocalStorage();

/// The web store: the same flat JSON object as the file, held in one item
/// of a BrowserStorage. A text that cannot be used is copied aside to the
/// item "<key>.corrupt" (never deleted), logged, and the game starts from
/// empty settings. A store that cannot be read or written (blocked, full)
/// is logged and play goes on with the values in memory.
class LocalStorageSettingsStore final : public SettingsStore {
 public:
  /// Items longer than this are taken as corrupt.
  static constexpr size_t kMaxTextBytes = 1024 * 1024;

  /// `key`: the item holding the settings, named by the application.
  LocalStorageSettingsStore(std::unique_ptr<BrowserStorage> storage, std::string key);
  std::map<std::string, int32_t> Load(Log& log) override;
  bool Save(const std::map<std::string, int32_t>& values, Log& log) override;

 private:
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
  /// Sets and saves at once.
  void SetInt(std::string_view key, int32_t value);
  /// Removes and saves at once; a key that is not set is ignored.
  void DeleteKey(std::string_view key);
  /// Removes every key and saves at once.
  void DeleteAll();
  /// Writes the values to the store (changes already do this).
  void Save();

  /// Called after every write (with the value) and every delete (nullopt;
  /// DeleteAll reports each key it removed). Observers added or removed
  /// during a call apply from the next change. Returns an id for RemoveObserver.
  int AddObserver(Observer observer);
  void RemoveObserver(int id);

  /// Every key and value, in key order.
  const std::map<std::string, int32_t>& values() const { return values_; }

 private:
  void Notify(const std::string& key, std::optional<int32_t> value);

  Scene& scene_;
  std::unique_ptr<SettingsStore> store_;
  std::map<std::string, int32_t> values_;
  struct Entry {
    int id;
    std::shared_ptr<Observer> observer;
  };
  std::vector<Entry> observers_;
  int nextObserverId_ = 1;
};

}  // namespace engine
