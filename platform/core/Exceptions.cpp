/*
 * Builds exceptions together with their message texts, so that the wording stays in one place.
 * Most are made by static functions that return the exception by value and throw nothing
 * themselves; the caller writes the throw. A few types with one fixed text have a default
 * constructor instead. Messages with variable parts are joined from pieces by a local helper or
 * with std::to_string. The assertion check at the end is the one function here that throws by
 * itself.
 */
#include "Exceptions.h"

#include <cstring>

namespace {

// Joins the parts in order into a new string. The views are only read during the call, so
// temporaries may be passed, and the parts need no terminating zero.
std::string Cat(std::initializer_list<std::string_view> Parts)
{
    std::string s;
    for (std::string_view p : Parts)
        s += p;
    return s;
}

} // namespace

EConvertError EConvertError::InvalidInteger(std::string_view Text)
{
    return EConvertError(Cat({"'", Text, "' is not a valid integer value"}));
}

EConvertError EConvertError::InvalidFloat(std::string_view Text)
{
    return EConvertError(Cat({"'", Text, "' is not a valid floating point value"}));
}

// An empty class name stands for a missing object and is shown as "nil": an empty source and
// "TList" give "Cannot assign a nil to a TList".
EConvertError EConvertError::CannotAssign(std::string_view SourceClass, std::string_view DestClass)
{
    return EConvertError(Cat({"Cannot assign a ", SourceClass.empty() ? "nil" : SourceClass, " to a ",
                              DestClass.empty() ? "nil" : DestClass}));
}

EConvertError EConvertError::InvalidFormat(std::string_view Pattern)
{
    return EConvertError(Cat({"Format '", Pattern, "' invalid or incompatible with argument"}));
}

EConvertError EConvertError::InvalidDate()
{
    return EConvertError("Invalid argument to date encode");
}

EConvertError EConvertError::InvalidTime()
{
    return EConvertError("Invalid argument to time encode");
}

// The rejected index is shown as it was passed, so TList::Last on an empty list reports (-1).
EListError EListError::IndexOutOfBounds(long long Index)
{
    return EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// TList::SetCapacity uses this both for a value below the present count and for one above its
// maximum.
EListError EListError::CapacityOutOfBounds(long long Value)
{
    return EListError("List capacity out of bounds (" + std::to_string(Value) + ")");
}

// The text is the same as for EListError, so only the type tells a handler that a string list
// raised it.
EStringListError EStringListError::IndexOutOfBounds(long long Index)
{
    return EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Raised where a caller picks the position or replaces a text in a sorted TStringList, as Insert
// and Put do.
EStringListError EStringListError::SortedListError()
{
    return EStringListError("Operation not allowed on sorted list");
}

// TStringList::AddObject raises this for dupError, and only while the list is sorted.
EStringListError EStringListError::DuplicateString()
{
    return EStringListError("String list does not allow duplicates");
}

// Read and write errors both derive from EStreamError, so one handler for that type catches
// either.
EReadError::EReadError() : EStreamError("Stream read error") {}

EWriteError::EWriteError() : EStreamError("Stream write error") {}

// SysError is the caller's text for the cause; it is added after the quoted path as it is.
EFOpenError EFOpenError::CannotOpen(std::string_view Path, std::string_view SysError)
{
    return EFOpenError(Cat({"Cannot open file \"", Path, "\". ", SysError}));
}

EFCreateError EFCreateError::CannotCreate(std::string_view Path, std::string_view SysError)
{
    return EFCreateError(Cat({"Cannot create file \"", Path, "\". ", SysError}));
}

ECompressionError ECompressionError::InvalidOperation()
{
    return ECompressionError("Invalid stream operation");
}

ECompressionError ECompressionError::Failed()
{
    return ECompressionError("error");
}

// Shares its text with the ECompressionError version, so a handler has to go by the type to tell
// the two directions apart.
EDecompressionError EDecompressionError::InvalidOperation()
{
    return EDecompressionError("Invalid stream operation");
}

EDecompressionError EDecompressionError::Failed()
{
    return EDecompressionError("compression error");
}

EDecompressionError EDecompressionError::LimitExceeded()
{
    return EDecompressionError("Decompressed data exceeds the limit");
}

EIniFileException EIniFileException::UnableToWrite(std::string_view FileName)
{
    return EIniFileException(Cat({"Unable to write to ", FileName}));
}

EInvalidCast::EInvalidCast() : Exception("Invalid class typecast") {}

EInvalidOperation EInvalidOperation::NoParentWindow(std::string_view ControlName)
{
    return EInvalidOperation(Cat({"Control '", ControlName, "' has no parent window"}));
}

EInvalidOperation EInvalidOperation::CannotShowModal()
{
    return EInvalidOperation("Cannot make a visible window modal");
}

EInvalidOperation EInvalidOperation::CannotFocus()
{
    return EInvalidOperation("Cannot focus a disabled or invisible window");
}

EComponentError EComponentError::DuplicateName(std::string_view Name)
{
    return EComponentError(Cat({"A component named ", Name, " already exists"}));
}

EComponentError EComponentError::InvalidName(std::string_view Name)
{
    return EComponentError(Cat({"Component name \"", Name, "\" is not a valid identifier"}));
}

EInvalidGraphic EInvalidGraphic::InvalidBitmap()
{
    return EInvalidGraphic("Bitmap image is not valid");
}

// Ext is expected without its dot, since the message adds one: "xyz" is shown as (.xyz).
EInvalidGraphic EInvalidGraphic::UnknownExtension(std::string_view Ext)
{
    return EInvalidGraphic(Cat({"Unknown picture file extension (.", Ext, ")"}));
}

EInvalidGraphic EInvalidGraphic::InvalidPng()
{
    return EInvalidGraphic("PNG image is not valid");
}

EInvalidGraphic EInvalidGraphic::InvalidJpeg()
{
    return EInvalidGraphic("JPEG image is not valid");
}

EInvalidGraphic EInvalidGraphic::InvalidGif()
{
    return EInvalidGraphic("GIF image is not valid");
}

EInvalidGraphic EInvalidGraphic::InvalidIcon()
{
    return EInvalidGraphic("Icon image is not valid");
}

EInvalidGraphic EInvalidGraphic::InvalidMetafile()
{
    return EInvalidGraphic("Metafile is not valid");
}

EResNotFound EResNotFound::NotFound(std::string_view Name)
{
    return EResNotFound(Cat({"Resource ", Name, " not found"}));
}

EOutOfResources::EOutOfResources() : Exception("Out of system resources") {}

EThread EThread::CannotWaitForFreeOnTerminate()
{
    return EThread("Cannot wait for a thread that frees itself");
}

EThread EThread::SuspendNotSupported()
{
    return EThread("Thread suspension is not supported");
}

EThread EThread::UIThreadEnded()
{
    return EThread("The UI thread has ended");
}

// Turns an errno value into its system text and passes the number along with it. strerror_r is
// given a local buffer, so threads don't share one for the text.
EInOutError EInOutError::FromErrno(int Code)
{
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    return EInOutError(strerror_r(Code, buf, sizeof buf), Code);
}

EAssertionFailed::EAssertionFailed() : Exception("Assertion failure") {}

// An ordinary function, unlike the standard assert macro, so NDEBUG doesn't remove it and both
// arguments are evaluated on every call, even when Cond holds.
void Assert(bool Cond, std::string_view Text)
{
    if (Cond)
        return;
    // An empty Text selects the default message of EAssertionFailed.
    if (Text.empty())
        throw EAssertionFailed();
    throw EAssertionFailed(std::string(Text));
}
