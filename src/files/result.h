// What a decoder or an encoder gives: a value, or the one reason there is none.
#pragma once

#include <optional>
#include <utility>

namespace lumipad {

// Used as std::optional<T> is, plus error().
template <class T, class Error>
class Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(error) {}

    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return has_value(); }

    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return *std::move(value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // The reason, or nothing when there is a value.
    std::optional<Error> error() const {
        if (has_value()) return std::nullopt;
        return error_;
    }

  private:
    std::optional<T> value_;
    Error error_{};
};

}  // namespace lumipad
