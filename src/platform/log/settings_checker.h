// Checking a module's settings as they arrive: each value that breaks its rule
// is replaced and reported as one error line,
//   "<prefix><field> <rule> (was <value>); using <replacement>"
// so every engine module words a rule the same way. The checker only reads
// and writes the fields it is given; it keeps no state beyond the log and
// the prefix ("Rope 'Solver/Whip': ", "PhysicsSettings: ").
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/log/log.h"

namespace engine {

class SettingsChecker {
 public:
  SettingsChecker(Log& log, std::string prefix) : log_(log), prefix_(std::move(prefix)) {}

  /// Any finite number.
  void Finite(const char* field, float& value, float fallback) {
    if (!std::isfinite(value)) Replace(field, "is not a finite number", value, fallback);
  }
  /// Finite and > 0.
  void Positive(const char* field, float& value, float fallback) {
    if (!std::isfinite(value) || !(value > 0))
      Replace(field, "must be finite and > 0", value, fallback);
  }
  /// Finite and >= 0.
  void NonNegative(const char* field, float& value, float fallback) {
    if (!std::isfinite(value) || !(value >= 0))
      Replace(field, "must be finite and >= 0", value, fallback);
  }
  /// Finite (else `fallback`) and >= `minimum` (else `minimum`).
  void AtLeast(const char* field, float& value, float minimum, float fallback) {
    if (!std::isfinite(value)) {
      Replace(field, "is not a finite number", value, fallback);
    } else if (value < minimum) {
      Replace(field, "must be at least " + Number(minimum), value, minimum);
    }
  }
  /// Finite (else `fallback`) and in [lo, hi] (else clamped).
  void Within(const char* field, float& value, float lo, float hi, float fallback) {
    if (!std::isfinite(value)) {
      Replace(field, "is not a finite number", value, fallback);
    } else if (value < lo || value > hi) {
      Replace(field, "must be from " + Number(lo) + " to " + Number(hi), value,
              std::clamp(value, lo, hi));
    }
  }
  /// A count in [lo, hi]; outside it is clamped.
  void Count(const char* field, int32_t& value, int32_t lo, int32_t hi) {
    if (value < lo || value > hi) Count(field, value, lo, hi, std::clamp(value, lo, hi));
  }
  /// A count in [lo, hi]; outside it becomes `fallback`.
  void Count(const char* field, int32_t& value, int32_t lo, int32_t hi, int32_t fallback) {
    if (value >= lo && value <= hi) return;
    Report(field, "must be from " + std::to_string(lo) + " to " + std::to_string(hi),
           std::to_string(value), std::to_string(fallback));
    value = fallback;
  }

  /// One error line in the common form, for a value the helpers above do not
  /// cover (a vector, an order); the caller replaces the value.
  void Report(const char* field, const std::string& rule, const std::string& was,
              const std::string& replacement) {
    log_.Error(prefix_ + field + " " + rule + " (was " + was + "); using " + replacement);
  }

  /// A free-form error line about `field` ("keys are not in time order; sorted").
  void Error(const char* field, const std::string& text) {
    log_.Error(prefix_ + field + " " + text);
  }

  static std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
  }

 private:
  void Replace(const char* field, const std::string& rule, float& value, float replacement) {
    Report(field, rule, Number(value), Number(replacement));
    value = replacement;
  }

  Log& log_;
  std::string prefix_;
};

}  // namespace engine
