// Exceptions and their texts, TObject's run-time class names and casts, TMethod identity.
#include <gtest/gtest.h>

#include "Exceptions.h"
#include "Method.h"
#include "Object.h"

#include <string>
#include <vector>

namespace {

// Checks each factory's text literally, so rewording a message means changing its row too. Where a
// text has a parameter, the row also fixes the quoting around it. Empty arguments have their own
// rows: an empty number still shows its quotes, and an empty source class reads as nil.
TEST(Exceptions, FixedTextsAndHierarchy)
{
    struct Case {
        std::string message;
        std::string expected;
    } cases[] = {
        {EConvertError::InvalidInteger("").Message(), "'' is not a valid integer value"},
        {EConvertError::InvalidInteger("12a").Message(), "'12a' is not a valid integer value"},
        {EConvertError::InvalidFloat("1,5").Message(), "'1,5' is not a valid floating point value"},
        {EConvertError::CannotAssign("TFont", "TBrush").Message(), "Cannot assign a TFont to a TBrush"},
        {EConvertError::CannotAssign("", "TBrush").Message(), "Cannot assign a nil to a TBrush"},
        {EListError::IndexOutOfBounds(-1).Message(), "List index out of bounds (-1)"},
        {EListError::CapacityOutOfBounds(5).Message(), "List capacity out of bounds (5)"},
        {EStringListError::IndexOutOfBounds(3).Message(), "List index out of bounds (3)"},
        {EStringListError::SortedListError().Message(), "Operation not allowed on sorted list"},
        {EStringListError::DuplicateString().Message(), "String list does not allow duplicates"},
        {EReadError().Message(), "Stream read error"},
        {EWriteError().Message(), "Stream write error"},
        {EFOpenError::CannotOpen("/a b", "No such file or directory").Message(),
         "Cannot open file \"/a b\". No such file or directory"},
        {EFCreateError::CannotCreate("/x", "Permission denied").Message(), "Cannot create file \"/x\". Permission denied"},
        {ECompressionError::InvalidOperation().Message(), "Invalid stream operation"},
        {ECompressionError::Failed().Message(), "error"},
        {EDecompressionError::InvalidOperation().Message(), "Invalid stream operation"},
        {EDecompressionError::Failed().Message(), "compression error"},
        {EDecompressionError::LimitExceeded().Message(), "Decompressed data exceeds the limit"},
        {EIniFileException::UnableToWrite("/ro/option.ini").Message(), "Unable to write to /ro/option.ini"},
        {EInvalidCast().Message(), "Invalid class typecast"},
        {EInvalidOperation::NoParentWindow("Button1").Message(), "Control 'Button1' has no parent window"},
        {EInvalidOperation::CannotShowModal().Message(), "Cannot make a visible window modal"},
        {EInvalidOperation::CannotFocus().Message(), "Cannot focus a disabled or invisible window"},
        {EComponentError::DuplicateName("Edit1").Message(), "A component named Edit1 already exists"},
        {EComponentError::InvalidName("1x").Message(), "Component name \"1x\" is not a valid identifier"},
        {EInvalidGraphic::InvalidBitmap().Message(), "Bitmap image is not valid"},
        {EInvalidGraphic::UnknownExtension("xyz").Message(), "Unknown picture file extension (.xyz)"},
        {EInvalidGraphic::InvalidPng().Message(), "PNG image is not valid"},
        {EInvalidGraphic::InvalidJpeg().Message(), "JPEG image is not valid"},
        {EInvalidGraphic::InvalidGif().Message(), "GIF image is not valid"},
        {EInvalidGraphic::InvalidIcon().Message(), "Icon image is not valid"},
        {EResNotFound::NotFound("SKIN").Message(), "Resource SKIN not found"},
        {EOutOfResources().Message(), "Out of system resources"},
        {EThread::CannotWaitForFreeOnTerminate().Message(), "Cannot wait for a thread that frees itself"},
        {EThread::SuspendNotSupported().Message(), "Thread suspension is not supported"},
        {EThread::UIThreadEnded().Message(), "The UI thread has ended"},
        {EAssertionFailed().Message(), "Assertion failure"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, c.expected);

    // what() is the message, and the families catch as the table says.
    try {
        // Thrown as the derived class and caught as the base. If EStringListError were not an
        // EListError, the exception would escape the handler and fail the test.
        throw EStringListError::DuplicateString();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
    EXPECT_THROW(throw EReadError(), EStreamError);
    EXPECT_THROW(throw EFOpenError::CannotOpen("a", "b"), EStreamError);
    EXPECT_THROW(throw EDecompressionError::Failed(), EZlibError);
    EXPECT_THROW(throw EThread::UIThreadEnded(), Exception);
    EXPECT_THROW(throw EInvalidCast(), std::exception);
    Exception e("\xE4\xB8\xAD");
    // what() has to follow the current message; a text kept from construction would still give the
    // old one.
    e.SetMessage("changed");
    EXPECT_STREQ(e.what(), "changed");
}

TEST(Exceptions, AssertRaisesWithTextOrDefault)
{
    EXPECT_NO_THROW(Assert(true, "never"));
    try {
        Assert(false, "index in range");
        // Reached only if Assert returns. FAIL records the failure and leaves the test function
        // without throwing, so the handler below cannot swallow it.
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "index in range");
    }
    try {
        // Without a text, the message is the exception's own default.
        Assert(false);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Assertion failure");
    }
}

// Makes destruction observable: the destructor counts through FDestroyed, and BeforeDestruction
// writes to Log. Both pointers are optional, refer to variables the test owns, and must stay valid
// until the object is gone.
class TAnimal : public TObject {
    DECLARE_CLASS(TAnimal, TObject)
public:
    explicit TAnimal(int* Destroyed = nullptr) : FDestroyed(Destroyed) {}
    ~TAnimal() override
    {
        if (FDestroyed)
            ++*FDestroyed;
    }
    std::vector<std::string>* Log = nullptr;

protected:
    // Runs while the object is still complete, so ClassName gives the derived class. By the time
    // ~TAnimal runs, the TDog part is already destroyed and the name could no longer be TDog.
    void BeforeDestruction() override
    {
        if (Log)
            Log->push_back("before:" + ClassName());
    }

private:
    int* FDestroyed;
};

class TDog : public TAnimal {
    DECLARE_CLASS(TDog, TAnimal)
public:
    using TAnimal::TAnimal;
    // Has the signature of a TNotifyEvent handler. The sender argument is ignored; the count goes
    // to the object the method is bound to.
    void Bark(TObject*) { ++Barks; }
    void Growl(TObject*) { ++Growls; }
    int Barks = 0;
    int Growls = 0;
};

// A class without a design name of its own reports its nearest named ancestor.
class TPuppy : public TDog {
public:
    using TDog::TDog;
};

TEST(Object, ClassNamesParentsAndInheritance)
{
    TDog dog;
    TPuppy puppy;
    TObject plain;
    EXPECT_EQ(plain.ClassName(), "TObject");
    EXPECT_EQ(plain.ClassParent(), nullptr);
    EXPECT_EQ(dog.ClassName(), "TDog");
    // TPuppy declares no class name, so it inherits TDog's answer. The name alone therefore does
    // not identify the C++ type.
    EXPECT_EQ(puppy.ClassName(), "TDog");
    ASSERT_NE(dog.ClassParent(), nullptr);
    EXPECT_STREQ(dog.ClassParent()->Name, "TAnimal");
    // Compared by pointer, which works because a class has a single class info object. TObject
    // ends the chain, with a null parent.
    EXPECT_EQ(dog.ClassParent()->Parent, TObject::StaticClassInfo());
    // Lookup by name walks up the ancestors and ignores case; an unknown name gives false rather
    // than an error.
    EXPECT_TRUE(dog.InheritsFrom("tanimal"));
    EXPECT_TRUE(dog.InheritsFrom("TObject"));
    EXPECT_TRUE(dog.InheritsFrom(TAnimal::StaticClassInfo()));
    EXPECT_FALSE(dog.InheritsFrom("TCat"));
    EXPECT_FALSE(plain.InheritsFrom(TDog::StaticClassInfo()));
}

TEST(Object, IsAsAndFree)
{
    int destroyed = 0;
    std::vector<std::string> log;
    // Held as a TObject pointer, so the checks below depend on the run-time type and not on the
    // declared one.
    TObject* obj = new TDog(&destroyed);
    static_cast<TAnimal*>(obj)->Log = &log;
    EXPECT_TRUE(obj->Is<TAnimal>());
    EXPECT_TRUE(obj->Is<TDog>());
    // Although both classes report the name TDog, Is tells them apart, because it tests the C++
    // type and not the class name.
    EXPECT_FALSE(obj->Is<TPuppy>());
    EXPECT_EQ(obj->As<TDog>(), static_cast<TDog*>(obj));
    const TObject* cobj = obj;
    EXPECT_NE(cobj->As<TAnimal>(), nullptr);
    try {
        // As raises on a mismatch instead of returning null, so its result needs no null check.
        obj->As<TPuppy>();
        FAIL();
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.Message(), "Invalid class typecast");
    }
    // Destroys the object and sets the caller's pointer to null. The log must hold exactly one
    // entry, so BeforeDestruction runs once per object.
    FreeAndNil(obj);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(log, std::vector<std::string>{"before:TDog"});
    TObject::Free(nullptr); // null-safe
    // The pointer is null from the first call, so nothing is destroyed again and the counter stays
    // at 1.
    FreeAndNil(obj);
    EXPECT_EQ(destroyed, 1);
}

// Two bound methods are equal when both the object and the member match, even if they were created
// separately; a different object or a different member is enough to make them unequal.
TEST(Method, BoundMethodsCompareByObjectAndMember)
{
    TDog a, b;
    TNotifyEvent barkA(&a, &TDog::Bark);
    TNotifyEvent barkA2(&a, &TDog::Bark);
    TNotifyEvent barkB(&b, &TDog::Bark);
    TNotifyEvent growlA(&a, &TDog::Growl);
    EXPECT_TRUE(barkA == barkA2);
    EXPECT_FALSE(barkA == barkB);
    EXPECT_FALSE(barkA == growlA);
    EXPECT_TRUE(barkA != growlA);
    EXPECT_EQ(barkA.Data(), &a);
    barkA(nullptr);
    // The argument is only the sender. The call still goes to a, so a.Barks reaches 2 and b stays
    // at 0.
    barkA2(&b);
    EXPECT_EQ(a.Barks, 2);
    EXPECT_EQ(b.Barks, 0);

    TNotifyEvent none;
    EXPECT_FALSE(none.Assigned());
    EXPECT_TRUE(none == nullptr);
    EXPECT_FALSE(barkA == nullptr);
    none(nullptr); // does nothing
    // A member without an object counts as unassigned, so testing Assigned is enough before
    // relying on a call.
    TNotifyEvent nullObject(static_cast<TDog*>(nullptr), &TDog::Bark);
    EXPECT_FALSE(nullObject.Assigned());
    barkA = nullptr;
    EXPECT_FALSE(barkA.Assigned());
}

TEST(Method, CallablesCompareByIdentityAndReturnDefaultsWhenUnassigned)
{
    int calls = 0;
    // Takes its argument by reference and returns something else, so the test can check both ways
    // out: 5 is doubled in place to 10, and 11 is returned.
    auto f = TMethod<int(int&)>::FromCallable([&calls](int& x) {
        ++calls;
        x *= 2;
        return x + 1;
    });
    // A copy keeps the identity of the callable it was made from and compares equal to it. A
    // separately created one does not, whatever its code does.
    auto copy = f;
    auto other = TMethod<int(int&)>::FromCallable([&calls](int& x) { return x; });
    EXPECT_TRUE(f == copy);
    EXPECT_FALSE(f == other);
    int v = 5;
    EXPECT_EQ(copy(v), 11);
    EXPECT_EQ(v, 10); // reference arguments reach the target
    EXPECT_EQ(calls, 1);
    // A callable has no bound object to report, so Data is null even though the event is assigned.
    EXPECT_EQ(f.Data(), nullptr);

    TMethod<int(int&)> unassigned;
    // Calling an unassigned method does not fail; it returns the default value of the result type,
    // here 0.
    EXPECT_EQ(unassigned(v), 0);
    EXPECT_FALSE(unassigned == f);

    // A callable never equals a bound method.
    TDog d;
    TNotifyEvent bound(&d, &TDog::Bark);
    TNotifyEvent callable = TNotifyEvent::FromCallable([](TObject*) {});
    EXPECT_FALSE(bound == callable);
}

// Members inherited from a base class bind on the derived object; const members bind too.
struct TBase {
    int Value() const { return 7; }
};
struct TDerived : TBase {};

TEST(Method, BindsInheritedAndConstMembersOfAnyClass)
{
    TDerived d;
    // The member belongs to TBase, which has no TObject ancestor, and is const. Binding must
    // accept it on a TDerived object all the same.
    TMethod<int()> m(&d, &TDerived::Value);
    EXPECT_TRUE(m.Assigned());
    EXPECT_EQ(m(), 7);
    EXPECT_EQ(m.Data(), nullptr); // not a TObject
    // Naming the member through the derived or the base class gives the same binding, so the two
    // compare equal.
    EXPECT_TRUE(m == TMethod<int()>(&d, &TBase::Value));
}

} // namespace
