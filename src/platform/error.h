// Error values: every operation that can fail returns an Error or a Result<T>.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// A failure with its fixed English text. An empty Error means success.
class [[nodiscard]] Error {
public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)), failed_(true) {}

  static Error Success() { return Error(); }

  explicit operator bool() const { return failed_; }
  bool Failed() const { return failed_; }
  const std::string& Message() const { return message_; }

private:
  std::string message_;
  bool failed_ = false;
};

// Either a value or the Error that kept it from being made.
template <class T> class [[nodiscard]] Result {
public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {
    assert(std::get<1>(state_).Failed());
  }

  bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& Value() & { return std::get<0>(state_); }
  const T& Value() const& { return std::get<0>(state_); }
  T&& Value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  // The error; only valid when !Ok().
  const Error& GetError() const { return std::get<1>(state_); }
  Error TakeError() { return std::get<1>(std::move(state_)); }

private:
  std::variant<T, Error> state_;
};

} // namespace platform
