// Exceptions: the one base class of every exception the project raises, its family of classes, and the
// fixed texts each class carries. Callers raise through the named factories (EListError::IndexOutOfBounds(i),
// EReadError(), ...) so a text is written once, here.
#pragma once

#include <exception>
#include <string>
#include <string_view>

// The base of every exception of the project. The message is UTF-8; what() returns the same text.
class Exception : public std::exception {
public:
    explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string Msg) { FMessage = std::move(Msg); }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// Declares an exception class that takes its message like its base.
#define DECLARE_EXCEPTION(Name, Base) \
    class Name : public Base {        \
    public:                           \
        using Base::Base;             \
    }

class EConvertError : public Exception {
public:
    using Exception::Exception;
    // "'<text>' is not a valid integer value"
    static EConvertError InvalidInteger(std::string_view Text);
    // "'<text>' is not a valid floating point value"
    static EConvertError InvalidFloat(std::string_view Text);
    // "Cannot assign a <source> to a <dest>"; an empty name stands for no object ("nil").
    static EConvertError CannotAssign(std::string_view SourceClass, std::string_view DestClass);
    // A Format pattern that does not match its arguments.
    static EConvertError InvalidFormat(std::string_view Pattern);
    // EncodeDate/EncodeTime with values outside the calendar or the clock.
    static EConvertError InvalidDate();
    static EConvertError InvalidTime();
};

class EListError : public Exception {
public:
    using Exception::Exception;
    static EListError IndexOutOfBounds(long long Index);   // "List index out of bounds (%d)"
    static EListError CapacityOutOfBounds(long long Value); // "List capacity out of bounds (%d)"
};

class EStringListError : public EListError {
public:
    using EListError::EListError;
    static EStringListError IndexOutOfBounds(long long Index); // "List index out of bounds (%d)"
    static EStringListError SortedListError();                 // "Operation not allowed on sorted list"
    static EStringListError DuplicateString();                 // "String list does not allow duplicates"
};

DECLARE_EXCEPTION(EStreamError, Exception);

class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
    EReadError(); // "Stream read error"
};

class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
    EWriteError(); // "Stream write error"
};

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
    // "Cannot open file \"<path>\". <system error text>"
    static EFOpenError CannotOpen(std::string_view Path, std::string_view SysError);
};

class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
    // "Cannot create file \"<path>\". <system error text>"
    static EFCreateError CannotCreate(std::string_view Path, std::string_view SysError);
};

DECLARE_EXCEPTION(EZlibError, Exception);

class ECompressionError : public EZlibError {
public:
    using EZlibError::EZlibError;
    static ECompressionError InvalidOperation(); // "Invalid stream operation"
    static ECompressionError Failed();           // "error"
};

class EDecompressionError : public EZlibError {
public:
    using EZlibError::EZlibError;
    static EDecompressionError InvalidOperation(); // "Invalid stream operation"
    static EDecompressionError Failed();           // "compression error"
    static EDecompressionError LimitExceeded();    // "Decompressed data exceeds the limit"
};

class EIniFileException : public Exception {
public:
    using Exception::Exception;
    static EIniFileException UnableToWrite(std::string_view FileName); // "Unable to write to %s"
};

class EInvalidCast : public Exception {
public:
    using Exception::Exception;
    EInvalidCast(); // "Invalid class typecast"
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
    static EInvalidOperation NoParentWindow(std::string_view ControlName); // "Control '%s' has no parent window"
    static EInvalidOperation CannotShowModal();                          // "Cannot make a visible window modal"
    static EInvalidOperation CannotFocus(); // "Cannot focus a disabled or invisible window"
};

class EComponentError : public Exception {
public:
    using Exception::Exception;
    static EComponentError DuplicateName(std::string_view Name); // "A component named %s already exists"
    static EComponentError InvalidName(std::string_view Name); // "Component name \"%s\" is not a valid identifier"
};

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
    static EInvalidGraphic InvalidBitmap();                     // "Bitmap image is not valid"
    static EInvalidGraphic UnknownExtension(std::string_view Ext); // "Unknown picture file extension (.%s)"
    static EInvalidGraphic InvalidPng();                        // "PNG image is not valid"
    static EInvalidGraphic InvalidJpeg();                       // "JPEG image is not valid"
    static EInvalidGraphic InvalidGif();                        // "GIF image is not valid"
    static EInvalidGraphic InvalidIcon();                       // "Icon image is not valid"
    static EInvalidGraphic InvalidMetafile();                   // "Metafile is not valid"
};

class EResNotFound : public Exception {
public:
    using Exception::Exception;
    static EResNotFound NotFound(std::string_view Name); // "Resource %s not found"
};

class EOutOfResources : public Exception {
public:
    using Exception::Exception;
    EOutOfResources(); // "Out of system resources"
};

class EThread : public Exception {
public:
    using Exception::Exception;
    static EThread CannotWaitForFreeOnTerminate(); // "Cannot wait for a thread that frees itself"
    static EThread SuspendNotSupported();          // "Thread suspension is not supported"
    static EThread UIThreadEnded();                // "The UI thread has ended"
};

// A failed file-system operation: ErrorCode is the system error number, the message its text
// ("Permission denied").
class EInOutError : public Exception {
public:
    EInOutError(std::string Msg, int Code) : Exception(std::move(Msg)), ErrorCode(Code) {}
    static EInOutError FromErrno(int Code);
    int ErrorCode;
};

class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
    EAssertionFailed(); // "Assertion failure"
};

// Raises EAssertionFailed when Cond is false, with Text or, when Text is empty, "Assertion failure".
// Always active, in every build.
void Assert(bool Cond, std::string_view Text = {});
