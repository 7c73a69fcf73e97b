// The outcome of reading or writing a file: a value, or the message that says
// why there is none. File errors are values, never exceptions: the caller
// shows the message (which names the file and, where it applies, the line and
// the variable) and goes no further. A failed result carries no value at all,
// so nothing half-read can be used by mistake.
#pragma once

#include <optional>
#include <string>
#include <utility>

template <class T>
class FileResult {
 public:
  static FileResult Success(T value) {
    FileResult r;
    r.fValue.emplace(std::move(value));
    return r;
  }
  static FileResult Failure(std::string message) {
    FileResult r;
    r.fError = std::move(message);
    return r;
  }

  bool Ok() const { return fValue.has_value(); }
  // The message of a failure; empty after success.
  const std::string& Error() const { return fError; }
  // The value of a success (the caller checks Ok() first).
  T& Value() { return *fValue; }
  const T& Value() const { return *fValue; }

 private:
  FileResult() = default;

  std::optional<T> fValue;
  std::string fError;
};

// The outcome of an operation that yields nothing but success or a message.
class FileStatus {
 public:
  static FileStatus Success() { return FileStatus(); }
  static FileStatus Failure(std::string message) {
    FileStatus s;
    s.fbOk = false;
    s.fError = std::move(message);
    return s;
  }

  bool Ok() const { return fbOk; }
  const std::string& Error() const { return fError; }

 private:
  FileStatus() = default;

  bool fbOk = true;
  std::string fError;
};
