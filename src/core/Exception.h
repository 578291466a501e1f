#pragma once

#include <stdexcept>
#include <string>

// The error every layer of the program raises; the error box shows its message.
class Exception : public std::exception {
public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// A row index outside the bitmap.
class EInvalidOperation : public Exception {
public:
  using Exception::Exception;
};

// "System Error.  Code: <Code>." with the system's text for Code on the next line.
std::string OSErrorMessage(int Code);
// Raises an Exception with OSErrorMessage(Code).
[[noreturn]] void RaiseOSError(int Code);
