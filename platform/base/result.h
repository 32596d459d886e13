#pragma once
// The outcome of a step that can fail for a reason a person should read:
// a value (or nothing) on success, else the reason in words ("No such file
// or directory", "--kills needs a value"). Layers that report reasons return
// it; objects whose failure is a lasting state (a library that could not be
// loaded, a stream that could not be written) keep theirs beside it instead.
#include <optional>
#include <string>
#include <utility>

namespace marrowby::platform {

struct Failure {
  std::string reason;
};

template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  Result(Failure failure) : reason_(std::move(failure.reason)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Only on success.
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  // Empty on success.
  const std::string& reason() const { return reason_; }

 private:
  std::optional<T> value_;
  std::string reason_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : ok_(false), reason_(std::move(failure.reason)) {}  // NOLINT

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& reason() const { return reason_; }

 private:
  bool ok_ = true;
  std::string reason_;
};

}  // namespace marrowby::platform
