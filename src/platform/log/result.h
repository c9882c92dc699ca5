// result: what a creation or a load gives back, the thing made or why not.
//
//   Result<std::unique_ptr<Font>> font = Font::Load(path);
//   if (!font) return log.Error(font.error());   // "font 'x.ttf': not a TrueType file"
//   use(std::move(font).value());
//
// A failure is a value, never an exception: the error (by default a text that
// names the thing and the fault, a file and the place in it) travels back to
// the one who can tell the player. Make one with Fail(error), so a text that
// is both a value and an error cannot be taken for the value. Reading the
// value of a failure, or the error of a success, is a programming error
// (LL_ASSERT). Bad content met on the way (a broken file the game goes on
// without) stays a log line naming the file; a Result is for what could not
// be made at all.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/log/engine_assert.h"

namespace engine {

/// The error half of a Result, as Fail makes it.
template <class E>
struct Failure {
  E error;
};

template <class E>
Failure<std::decay_t<E>> Fail(E&& error) {
  return {std::forward<E>(error)};
}

namespace result_detail {
template <class>
struct IsFailure : std::false_type {};
template <class E>
struct IsFailure<Failure<E>> : std::true_type {};
}  // namespace result_detail

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  using Value = T;
  using Error = E;

  /// The value, or what makes one (a std::unique_ptr of a derived class).
  template <class U = T,
            class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                     !std::is_same_v<std::decay_t<U>, Result> &&
                                     !result_detail::IsFailure<std::decay_t<U>>::value>>
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G, class = std::enable_if_t<std::is_constructible_v<E, G&&>>>
  Result(Failure<G> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(Checked()); }
  const T& value() const& { return std::get<0>(const_cast<Result*>(this)->Checked()); }
  T&& value() && { return std::get<0>(std::move(Checked())); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const {
    LL_ASSERT(!ok(), "Result::error() of a success");
    return std::get<1>(state_);
  }

 private:
  std::variant<T, E>& Checked() {
    LL_ASSERT(ok(), "Result::value() of a failure: " + Describe());
    return state_;
  }
  std::string Describe() const {
    if constexpr (std::is_convertible_v<const E&, std::string>) {
      return std::string(std::get<1>(state_));
    } else {
      return "(an error that is no text)";
    }
  }

  std::variant<T, E> state_;
};

}  // namespace engine
