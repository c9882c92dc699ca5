/*
 * Prints a line to stderr if the echo flags allow it, then hands it to the sinks; a capture is one
 * more sink, which stores copies.
 */
#include "platform/log/log.h"

#include <cstdio>

namespace engine {

void Log::Write(LogLevel level, std::string_view text, bool alwaysEcho) {
  // With echo_ off nothing prints, not even errors; with echoInfo_ off, Info lines still print if
  // alwaysEcho is set.
  if (echo_ && (echoInfo_ || alwaysEcho || level == LogLevel::Error)) {
    std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "",
                 static_cast<int>(text.size()), text.data());
  }
  // Sinks may add or remove sinks; walk a copy so the change applies next line.
  std::vector<Entry> snapshot = sinks_;
  for (auto& entry : snapshot) entry.sink(level, text);
}

int Log::AddSink(Sink sink) {
  int id = nextId_++;
  sinks_.push_back({id, std::move(sink)});
  return id;
}

void Log::RemoveSink(int id) {
  std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
}

LogCapture::LogCapture(Log& log) : log_(log), previousEcho_(log.echoToStderr()) {
  log_.SetEchoToStderr(false);
  id_ = log_.AddSink([this](LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() {
  // The sink holds this, so it must leave the log before the capture is gone.
  log_.RemoveSink(id_);
  log_.SetEchoToStderr(previousEcho_);
}

int LogCapture::Count(LogLevel level, std::string_view fragment) const {
  int n = 0;
  for (const auto& line : lines_) {
    // An empty fragment is found at position 0 of every text, so only the level counts.
    if (line.level == level && line.text.find(fragment) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace engine
