// log: the engine's ordinary and error lines.
//
// One Log belongs to one Scene (see scene/scene.h); nothing here is global.
// Every line goes to each sink in the order the sinks were added. A sink may
// be added or removed from inside another sink; the change applies from the
// next line. By default lines also go to stderr; tests switch that off and
// capture lines with LogCapture.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  /// An ordinary line.
  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  /// An error line: bad content or a failure the game goes on after.
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  /// An ordinary line that is printed even when only errors are: what the
  /// player must know though nothing failed (the game plays silently, say).
  void Notice(std::string_view text) { Write(LogLevel::Info, text, true); }
  void Write(LogLevel level, std::string_view text, bool alwaysEcho = false);

  /// Adds a sink; returns an id for RemoveSink.
  int AddSink(Sink sink);
  void RemoveSink(int id);

  /// Whether lines are also printed to stderr (default true).
  void SetEchoToStderr(bool echo) { echo_ = echo; }
  bool echoToStderr() const { return echo_; }
  /// Whether the printing includes Info lines or only errors (default true:
  /// every line). Sinks always get every line.
  void SetEchoInfo(bool echo) { echoInfo_ = echo; }
  bool echoInfo() const { return echoInfo_; }

 private:
  struct Entry {
    int id;
    Sink sink;
  };
  std::vector<Entry> sinks_;
  int nextId_ = 1;
  bool echo_ = true;
  bool echoInfo_ = true;
};

/// Records every line of a Log while it lives (and silences stderr meanwhile).
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  explicit LogCapture(Log& log);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  /// Number of lines of `level` that contain `fragment`.
  int Count(LogLevel level, std::string_view fragment = {}) const;
  int Errors(std::string_view fragment = {}) const { return Count(LogLevel::Error, fragment); }
  int Infos(std::string_view fragment = {}) const { return Count(LogLevel::Info, fragment); }
  void Clear() { lines_.clear(); }

 private:
  Log& log_;
  int id_;
  bool previousEcho_;
  std::vector<Line> lines_;
};

}  // namespace engine
