#pragma once
// The error kinds every layer raises. Each kind has a stable name that logs print, so a log line
// never depends on compiler-specific type names.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tiko {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  // Stable kind name, e.g. "InvalidData".
  virtual std::string_view Kind() const noexcept = 0;
  std::string Message() const { return what(); }
};

// Misuse: an argument that is not acceptable.
class ArgumentError : public Error {
 public:
  using Error::Error;
  std::string_view Kind() const noexcept override { return "ArgumentError"; }
};

// An argument outside its allowed range; carries the parameter's name.
class ArgumentOutOfRange : public ArgumentError {
 public:
  ArgumentOutOfRange(std::string parameter, const std::string& message)
      : ArgumentError(message), parameter_(std::move(parameter)) {}
  std::string_view Kind() const noexcept override { return "ArgumentOutOfRange"; }
  const std::string& Parameter() const noexcept { return parameter_; }

 private:
  std::string parameter_;
};

class UnsupportedOperation : public Error {
 public:
  using Error::Error;
  std::string_view Kind() const noexcept override { return "UnsupportedOperation"; }
};

class InvalidOperation : public Error {
 public:
  using Error::Error;
  std::string_view Kind() const noexcept override { return "InvalidOperation"; }
};

// A checked sum, product or conversion left its range.
class OverflowError : public Error {
 public:
  using Error::Error;
  OverflowError() : Error("Arithmetic operation resulted in an overflow.") {}
  std::string_view Kind() const noexcept override { return "OverflowError"; }
};

// Bad data from a file, a resource or the network.
class InvalidData : public Error {
 public:
  using Error::Error;
  std::string_view Kind() const noexcept override { return "InvalidData"; }
};

// A file operation failed; carries the path and the system's message.
class IoError : public Error {
 public:
  IoError(std::string path, std::string systemMessage)
      : Error(systemMessage + ": " + path), path_(std::move(path)), system_(std::move(systemMessage)) {}
  std::string_view Kind() const noexcept override { return "IoError"; }
  const std::string& Path() const noexcept { return path_; }
  const std::string& SystemMessage() const noexcept { return system_; }

 private:
  std::string path_;
  std::string system_;
};

// The kind name of any exception: our kinds by name, others as "Exception".
std::string_view ErrorKind(const std::exception& error) noexcept;

}  // namespace tiko
