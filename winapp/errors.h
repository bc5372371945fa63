// The errors our programs let escape to their top level. Each carries the message that the
// user sees in the error report and the name of its kind for the report's first line.
#pragma once

#include <stdexcept>
#include <string>

namespace winapp {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    virtual const char* Kind() const { return "Exception"; }
};

#define WINAPP_ERROR_KIND(Name)                                       \
    class Name : public Error {                                       \
    public:                                                           \
        explicit Name(const std::string& message) : Error(message) {} \
        const char* Kind() const override { return #Name; }           \
    }

WINAPP_ERROR_KIND(EConvertError);     // a text that is not a number
WINAPP_ERROR_KIND(EResNotFound);      // a required resource is missing
WINAPP_ERROR_KIND(EFCreateError);     // a file cannot be created
WINAPP_ERROR_KIND(EFOpenError);       // a file cannot be opened
WINAPP_ERROR_KIND(EWriteError);       // a stream took fewer bytes than it was given
WINAPP_ERROR_KIND(EReadError);        // a stream gave fewer bytes than were asked for
WINAPP_ERROR_KIND(EStringListError);  // a name-value list was misused

#undef WINAPP_ERROR_KIND

// A COM call failed; code is its HRESULT, so that a caller can tell one failure from another.
class EOleError : public Error {
public:
    explicit EOleError(const std::string& message, long code = 0) : Error(message), code_(code) {}
    const char* Kind() const override { return "EOleError"; }
    long Code() const { return code_; }

private:
    long code_;
};

// printf-style formatting into a std::string, for error messages and texts.
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// The system's text for an error code (GetLastError), without the trailing line break.
std::string SystemErrorText(unsigned long code);

// A decimal signed 32-bit number, or EConvertError "'%s' is not a valid integer value".
int StrToInt(const std::string& text);

}  // namespace winapp
