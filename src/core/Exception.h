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

// "System Error.  Code: <Code>." with the system's text for Code on the next line: errno's text on
// POSIX, FormatMessageW's on Windows.
std::string OSErrorMessage(int Code);
// Raises an Exception with OSErrorMessage(Code).
[[noreturn]] void RaiseOSError(int Code);

// The system's code for memory that cannot be had: ENOMEM on POSIX, ERROR_NOT_ENOUGH_MEMORY on
// Windows.
int OutOfMemoryCode() noexcept;
// OSErrorMessage(OutOfMemoryCode()), and raising it.
std::string OutOfMemoryMessage();
[[noreturn]] void RaiseOutOfMemory();
