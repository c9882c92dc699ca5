// Problem: events must survive a run that ends offline, and a file from
// disk can hold anything. Approach: one small JSON file read whole at start
// (size-capped, every field checked; anything odd sets the file aside and
// starts afresh, since a half-trusted queue could replay nonsense) and
// written atomically by the delivery thread. Assumes one process per file.
#include "platform/publisher/analytics_queue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>

namespace Quillfen::SorbSDK::Analytics {

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// A whole number that fits an int64_t, or nothing: a file may hold 1e60 or
// 3.5 where a count belongs, and converting those is undefined.
std::optional<int64_t> WholeNumber(const Json& value) {
  // Non-negative numbers are parsed as unsigned, and is_number_integer() is true for those as
  // well, so this test comes first. Otherwise 9223372036854775808, one past INT64_MAX, would be
  // converted to a negative count instead of refused.
  if (value.is_number_unsigned()) {
    const auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

// Accepts just the form HexId writes, so upper-case digits are refused.
bool IsHex16(const std::string& text) {
  if (text.size() != 16) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The same names ProgressionEventName gives. A new kind has to be added here too, or a queue file
// holding it is set aside as malformed at the next load.
bool IsKind(const std::string& kind) {
  return kind == "start" || kind == "complete" || kind == "failed";
}

// Reads errno as it is now, so call it before any clean-up call that may change it.
std::string ErrnoText() {
  return std::strerror(errno);
}

}  // namespace

// Fills from the right, four bits per digit, over a string of zeros, so the length is 16 for small
// ids too: 0x2f puts 'f' at index 15 and '2' at index 14.
std::string EventQueue::HexId(uint64_t id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, id >>= 4) text[static_cast<size_t>(i)] = kDigits[id & 15];
  return text;
}

// Joins two 32-bit draws. Zero is drawn again because installId_ == 0 means "no id yet" to the
// constructor and to Load.
uint64_t EventQueue::RandomId() {
  std::random_device device;
  uint64_t id = 0;
  while (id == 0) id = (static_cast<uint64_t>(device()) << 32) ^ device();
  return id;
}

EventQueue::EventQueue() : installId_(RandomId()) {}

EventQueue::EventQueue(fs::path file, std::string* problem) : file_(std::move(file)) {
  Load(problem);
  // Still zero when there was no file, when it was not an ordinary file, or when it was set aside.
  if (installId_ == 0) installId_ = RandomId();
}

std::string EventQueue::installIdText() const {
  return HexId(installId_);
}

// Fills the queue from file_, or leaves it empty with installId_ at 0 for the constructor to
// replace. Members are filled while the file is still being checked, so a refusal part way has to
// go through setAside, which undoes them.
void EventQueue::Load(std::string* problem) {
  std::error_code ec;
  const fs::path& file = *file_;
  if (!fs::exists(fs::symlink_status(file, ec))) return;
  // Renames the file, replacing an earlier ".corrupt" one, describes the problem and resets the
  // queue. file_ stays set, so the next Save writes the fresh queue under the usual name.
  auto setAside = [&](const std::string& why) {
    fs::path aside = file;
    aside += ".corrupt";
    std::error_code renameError;
    if (fs::is_regular_file(fs::symlink_status(file, renameError)))
      fs::rename(file, aside, renameError);
    if (problem)
      *problem = "analytics queue " + file.string() + ": " + why +
                 (renameError ? "; it stays where it is" : "; set aside as " + aside.string()) +
                 ", starting afresh";
    // A fault in the third event finds two already loaded, and the install id and counter taken
    // over from the file. All of it goes.
    events_.clear();
    installId_ = 0;
    nextSequence_ = 1;
  };
  // symlink_status does not follow links, so a symbolic link counts as not ordinary too, even one
  // that points nowhere.
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) {
    if (problem)
      *problem = "analytics queue " + file.string() +
                 " is not an ordinary file; the queue stays in memory";
    // `file` refers into file_, so the message above must be built before this reset. From here on
    // Save does nothing and persistent() is false.
    file_.reset();
    return;
  }
  // Checked before the content is read into memory. If the size cannot be read, file_size returns
  // the largest value and the file is refused here as well.
  if (fs::file_size(file, ec) > kMaxFileBytes) return setAside("larger than 4 MiB");
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Json document = Json::parse(text.str(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) return setAside("not a JSON object");
  // at() and get() throw on a missing key or a wrong type; the catch below turns that into a file
  // set aside.
  try {
    const auto high = WholeNumber(document.at("install_high"));
    const auto low = WholeNumber(document.at("install_low"));
    const auto next = WholeNumber(document.at("next_sequence"));
    if (!high || !low || !next || *high < INT32_MIN || *high > INT32_MAX || *low < INT32_MIN ||
        *low > INT32_MAX || *next < 1)
      return setAside("install id or sequence out of range");
    // Each half goes through uint32_t so that its sign does not spread: high 1 and low -1 give
    // 0x00000001ffffffff, while widening -1 directly would set the upper half to ones too.
    installId_ =
        (static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) | static_cast<uint32_t>(*low);
    nextSequence_ = static_cast<uint64_t>(*next);
    uint64_t previous = 0;
    for (const Json& item : document.at("events")) {
      QueuedEvent event;
      const auto sequence = WholeNumber(item.at("seq"));
      const auto level = WholeNumber(item.at("level"));
      if (!sequence || *sequence < 1 || !level || *level < 1 || *level > INT32_MAX)
        return setAside("event " + std::to_string(events_.size() + 1) + " is malformed");
      event.sequence = static_cast<uint64_t>(*sequence);
      event.kind = item.at("kind").get<std::string>();
      event.level = static_cast<int32_t>(*level);
      event.levelTemplate = item.at("template").get<std::string>();
      event.gameTime = item.at("time").get<double>();
      event.session = item.at("session").get<std::string>();
      // Sequences must rise and stay below next_sequence: with next_sequence 8, the run 5, 7
      // passes, but 5, 5 or an 8 does not. Acknowledge relies on the order, and Push would give
      // out a number at or above the counter a second time.
      if (event.sequence <= previous || event.sequence >= nextSequence_ || !IsKind(event.kind) ||
          event.level < 1 || !std::isfinite(event.gameTime) || !IsHex16(event.session) ||
          event.levelTemplate.size() > 64)
        return setAside("event " + std::to_string(events_.size() + 1) + " is malformed");
      previous = event.sequence;
      if (events_.size() < kMaxEvents) events_.push_back(std::move(event));
    }
  } catch (const Json::exception& e) {
    return setAside(e.what());
  }
  if (installId_ == 0) setAside("install id is zero");
}

// Any sequence the caller set is overwritten. A full queue loses its front event: with 1 to 5000
// queued, the next push removes 1 and adds 5001. The returned reference is good until that event
// leaves the queue.
const QueuedEvent& EventQueue::Push(QueuedEvent event) {
  event.sequence = nextSequence_++;
  if (events_.size() >= kMaxEvents) {
    events_.pop_front();
    ++dropped_;
  }
  events_.push_back(std::move(event));
  return events_.back();
}

// Returns copies and removes nothing, so a batch stays intact while the queue changes; the events
// leave through Acknowledge.
std::vector<QueuedEvent> EventQueue::Front(size_t count) const {
  const size_t n = std::min(count, events_.size());
  return std::vector<QueuedEvent>(events_.begin(),
                                  events_.begin() + static_cast<std::ptrdiff_t>(n));
}

// Goes by sequence and not by count, because Push may have dropped events since Front. If 1 to 100
// were taken and 1 to 3 dropped meanwhile, Acknowledge(100) removes 4 to 100 and leaves 101 alone.
void EventQueue::Acknowledge(uint64_t lastSequence) {
  while (!events_.empty() && events_.front().sequence <= lastSequence) events_.pop_front();
}

std::string EventQueue::BatchJson(const std::vector<QueuedEvent>& batch) const {
  Json events = Json::array();
  const std::string install = installIdText();
  for (const QueuedEvent& e : batch) {
    events.push_back({{"install", install},
                      {"session", e.session},
                      {"seq", e.sequence},
                      {"kind", e.kind},
                      {"level", e.level},
                      {"template", e.levelTemplate},
                      {"time", e.gameTime}});
  }
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
  // would throw.
  return Json{{"events", std::move(events)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool EventQueue::Save(std::string* problem) const {
  if (!file_) return true;
  const fs::path& file = *file_;
  auto fail = [&](const std::string& why) {
    if (problem) *problem = "analytics queue " + file.string() + ": " + why;
    return false;
  };
  std::error_code ec;
  // The rename at the end would replace a symbolic link itself rather than write to its target, so
  // anything but an ordinary file is refused first.
  const auto status = fs::symlink_status(file, ec);
  if (fs::exists(status) && !fs::is_regular_file(status))
    return fail("not an ordinary file; not written");
  Json events = Json::array();
  for (const QueuedEvent& e : events_) {
    events.push_back({{"seq", e.sequence},
                      {"kind", e.kind},
                      {"level", e.level},
                      {"template", e.levelTemplate},
                      {"time", e.gameTime},
                      {"session", e.session}});
  }
  // The reverse of the joining in Load: each 32-bit half is stored as a signed number, within the
  // range Load checks.
  Json document = {{"install_high", static_cast<int32_t>(static_cast<uint32_t>(installId_ >> 32))},
                   {"install_low", static_cast<int32_t>(static_cast<uint32_t>(installId_))},
                   {"next_sequence", nextSequence_},
                   {"events", std::move(events)}};
  const std::string text = document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";

  const fs::path folder = file.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return fail("cannot create the folder (" + ec.message() + ")");
  }
  // mkstemp replaces the X's in place, so `temp` then holds the real name for the rename and the
  // clean-up. It must be in the target's folder, as rename cannot cross file systems.
  std::string temp = file.string() + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("cannot create " + temp + " (" + ErrnoText() + ")");
  size_t written = 0;
  // write may take only part of the text, so the loop goes on from what was written; an
  // interrupted call is repeated.
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Taken before close and unlink, which may set errno themselves.
      const std::string why = ErrnoText();
      ::close(fd);
      ::unlink(temp.c_str());
      return fail("cannot write " + temp + " (" + why + ")");
    }
    written += static_cast<size_t>(n);
  }
  // Flushed before the rename: otherwise a system crash could leave the new name on a file whose
  // data never reached the disk.
  const bool flushed = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  // The rename runs only after a good flush and close, so on failure the previous queue file is
  // still in place and only the temporary one is removed.
  if (!flushed || !closed || ::rename(temp.c_str(), file.c_str()) != 0) {
    const std::string why = ErrnoText();
    ::unlink(temp.c_str());
    return fail("cannot replace the file (" + why + ")");
  }
  return true;
}

}  // namespace Quillfen::SorbSDK::Analytics
