// The outcome of everything that can fail: ok, or a code with the German text for the user
// (CP437) and, where the failure concerns one, the path of the file. Returned by value; the
// caller must look at it. The screens decide when and how to show it.
//
// This is the vocabulary of the whole suite and so stands in the project's own namespace.
#pragma once

#include <string>
#include <utility>

namespace kasse {

class [[nodiscard]] Status {
 public:
  // Ok.
  Status() = default;
  // A failure: `code` is never 0 (0 is made 1, so that a failure can never read as ok).
  static Status failure(int code, std::string text, std::string path = {}) {
    Status status;
    status.code_ = code == 0 ? 1 : code;
    status.text_ = std::move(text);
    status.path_ = std::move(path);
    return status;
  }
  static Status success() { return Status(); }

  bool ok() const { return code_ == 0; }
  // 0 when ok; otherwise the module's code (the error table's numbers for the file errors).
  int code() const { return code_; }
  // The message for the user, complete (it names the path where there is one); empty when ok.
  const std::string& text() const { return text_; }
  // The DOS path the failure concerns, or empty.
  const std::string& path() const { return path_; }

  // A result that the caller drops on purpose: written as `status.ignore();` with the reason in
  // a comment beside it.
  void ignore() const {}

  bool operator==(const Status&) const = default;

 private:
  int code_ = 0;
  std::string text_;
  std::string path_;
};

// A value or the failure that kept it from being made.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}            // NOLINT(google-explicit-constructor)
  Result(Status failure) : status_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  // Only when ok.
  const T& value() const& { return value_; }
  T& value() & { return value_; }
  T&& value() && { return std::move(value_); }

 private:
  T value_{};
  Status status_;
};

}  // namespace kasse
