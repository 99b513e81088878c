/*
 * Carries a command's outcome as either a value or an Error text. An Error converts to a failed
 * Result of whichever type, so a function can return fail(...) directly, and its caller tests ok()
 * before it reads the value or the error.
 */
#pragma once
// A command body returns a value or an error text; nothing throws across the channel.

#include <string>
#include <utility>
#include <variant>

namespace korvenast {

struct Error {
  std::string text;
};

inline Error fail(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  // Reading the value of a failed Result throws std::bad_variant_access, as does reading the error
  // of a successful one.
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  T* operator->() { return &value(); }
  const std::string& error() const { return std::get<1>(v_).text; }
  // Moves the error out, so a caller can return it as the failure of a Result with another value
  // type.
  Error take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_.text; }
  Error take_error() && { return std::move(error_); }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace korvenast
