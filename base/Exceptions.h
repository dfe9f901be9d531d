// Exceptions of the run time. Every error that the old run time raised as an exception is one of
// these; the programs' event loop shows the message of any that escapes a handler.
#pragma once

#include <stdexcept>
#include <string>

namespace base {

// Root of all run-time exceptions; the message is the text the user sees.
class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A text that does not convert to a number or a date.
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// Arithmetic errors. EMathError covers the floating-point ones, EIntError the integer ones.
class EArithError : public Exception {
  public:
    using Exception::Exception;
};
class EMathError : public EArithError {
  public:
    using EArithError::EArithError;
};
class EInvalidOp : public EMathError {
  public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};
class EZeroDivide : public EMathError {
  public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EOverflow : public EMathError {
  public:
    EOverflow() : EMathError("Floating point overflow") {}
};
class EIntError : public EArithError {
  public:
    using EArithError::EArithError;
};
class EDivByZero : public EIntError {
  public:
    EDivByZero() : EIntError("Division by zero") {}
};
class EIntOverflow : public EIntError {
  public:
    EIntOverflow() : EIntError("Integer overflow") {}
};

// A failed file operation.
class EInOutError : public Exception {
  public:
    using Exception::Exception;
};

}  // namespace base
