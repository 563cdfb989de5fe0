// TbsSkinData: lookups, the properties that load, the broadcast to the forms (with recording headless
// forms), loads that fail without a word, loads from inside a load, clearing, saving and fonts.
#include "SkinModelTestSupport.h"

#include <vector>

#include "Forms.h"
#include "Headless.h"
#include "SysUtils.h"
#include "Window.h"
#include "bsDefaultSkin.h"

namespace {

// What the forms received, as "Form:number" entries.
std::vector<std::string> Received;
// Runs in the middle of a broadcast, after the message is logged and before the form's inherited
// handling, so a test can look at the skin data or change things while a send is still under way.
std::function<void(const std::string& Form, TMessage& M)> OnReceive;

// Logs each skin message before passing it on, so the log shows the order in which the forms were
// reached. Messages outside the skin range are passed on without an entry.
class TRecordingForm : public TForm {
    DECLARE_CLASS(TRecordingForm, TForm)
public:
    explicit TRecordingForm(TComponent* AOwner) : TForm(AOwner) {}
    // Left null, the parameters of a message are not checked. Once set, every recorded message
    // must carry this skin data in WParam and 1000 in LParam.
    TbsSkinData* Expected = nullptr;
    void Dispatch(TMessage& M) override
    {
        // Both ends count as skin messages. The numbers the tests expect run from 1225 to 1428,
        // and a message outside the range would be missing from every expected log.
        if (M.Msg >= SKINMSG_BEFORE_CHANGE && M.Msg <= SKINMSG_AERO_BLUR_CHANGED) {
            // Stored before the hook is called, so a hook that counts the entries also counts the
            // message it is handling.
            Received.push_back(Name() + ":" + IntToStr(M.Msg));
            if (Expected) {
                EXPECT_EQ(M.WParam, reinterpret_cast<WPARAM>(Expected));
                EXPECT_EQ(M.LParam, 1000);
            }
            if (OnReceive)
                OnReceive(Name(), M);
        }
        TForm::Dispatch(M);
    }
};

// Stands in for the layered border windows, which no skin message reaches.
class TbsFormLayerWindow : public TRecordingForm {
    // The type is local to this file, so the broadcast cannot know it by its C++ type. It can only
    // go by what the class reports about itself at run time, which is why the name matters here.
    DECLARE_CLASS(TbsFormLayerWindow, TRecordingForm)
public:
    using TRecordingForm::TRecordingForm;
};

// Joins the entries with a bar between them and none at the ends, so a whole send order is
// compared as one string. When nothing was received the result is empty.
std::string Log()
{
    std::string s;
    for (const std::string& e : Received)
        s += (s.empty() ? "" : "|") + e;
    return s;
}

// Every test runs on its own headless platform and application. The log and the hook are globals
// that outlive a test, so they are reset here as well.
class SkinData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform comes up first and the application second; TearDown takes them down in the
        // opposite order.
        TPlatform::InitHeadless();
        InitApplication();
        Received.clear();
        OnReceive = nullptr;
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone by now. The
        // hook is dropped before the application and its forms go, so that no late message can run
        // it.
        OnReceive = nullptr;
        DoneApplication();
        TPlatform::Shutdown();
    }
    // Makes a form owned by Application, so the tests do not free it themselves. The order of the
    // calls matters, because the expected logs list the forms in the order they were made.
    template <class T = TRecordingForm>
    T* Form(const std::string& Name)
    {
        T* f = new T(Application);
        f->SetName(Name);
        // As in the VCL, asking for the handle creates the window if there is none yet; the value
        // itself is not needed.
        f->Handle();
        return f;
    }
    // As a member of the fixture it is built before SetUp and destroyed after TearDown, so its
    // path can be used through the whole test.
    TSkinTemp Temp;
};

TEST_F(SkinData, BroadcastGoesToTheOwnerFirstOrInScreenOrderOrReversed)
{
    TRecordingForm* a = Form("A");
    TRecordingForm* b = Form("B");
    Form<TbsFormLayerWindow>("Layer");
    TRecordingForm* c = Form("C");
    // Owned by the second form, so "owner first" differs visibly from plain creation order. The
    // owner frees it, which is why this test has no Free.
    TbsSkinData* sd = new TbsSkinData(b);
    a->Expected = b->Expected = c->Expected = sd;

    sd->SetShowLayeredBorders(false); // sends 1427 itself, owner first
    // B leads as the owner, then A and C follow in creation order. Layer was made between B and C
    // and must not show up in any of the logs.
    EXPECT_EQ(Log(), "B:1427|A:1427|C:1427");
    Received.clear();
    sd->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    EXPECT_EQ(Log(), "B:1225|A:1225|C:1225");

    Received.clear();
    // With layered borders on and no layer frame picture, the owner loses its first place and
    // plain creation order applies.
    sd->SetShowLayeredBorders(true);
    EXPECT_EQ(Log(), "A:1427|B:1427|C:1427");

    // With layered borders and a skin that has a layer frame picture: reversed.
    Received.clear();
    // Set by hand, as no skin is loaded. The picture index is enough to turn the order round,
    // without a picture behind it.
    sd->LayerFrame->PictureIndex = 0;
    sd->SendSkinDataMessage(SKINMSG_CHANGE);
    EXPECT_EQ(Log(), "C:1226|B:1226|A:1226");

    // The builder mode sends nothing.
    Received.clear();
    sd->FBuilderMode = true;
    sd->SendSkinDataMessage(SKINMSG_CHANGE);
    EXPECT_EQ(Log(), "");
}

TEST_F(SkinData, AFormDestroyedByAnEarlierReceiverGetsAHarmlessSend)
{
    TRecordingForm* a = Form("A");
    TRecordingForm* b = Form("B");
    TRecordingForm* c = Form("C");
    (void)a;
    // Without an owner the forms are reached in creation order, so A gets its message before B. It
    // also means the test has to free the skin data itself.
    TbsSkinData* sd = new TbsSkinData(nullptr);
    OnReceive = [&](const std::string& Name, TMessage&) {
        // The check on b makes the free happen once, however many messages A receives.
        if (Name == "A" && b) {
            b->Free();
            b = nullptr;
        }
    };
    sd->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    // B was due next when A freed it. The broadcast has to pass over it without touching the dead
    // form and still reach C.
    EXPECT_EQ(Log(), "A:1225|C:1225");
    (void)c;
    sd->Free();
}

TEST_F(SkinData, ALoadAnnouncesTheSkinOnlyWhenItIsCompleteAndInOrder)
{
    Form("A");
    TbsSkinData* sd = new TbsSkinData(nullptr);
    std::string ini = WriteMiniSkin(Temp.Path());
    // This first load only puts a skin in place. The load that is watched is the second one, which
    // replaces it.
    sd->LoadFromFile(ini);
    // Kept for comparing addresses only. The reload replaces the entries, so it must not be
    // dereferenced after that.
    TbsDataSkinControl* oldEntry = sd->CtrlList->Items(0);
    Received.clear();

    std::vector<std::string> states;
    // Writes down what a receiver would see at that moment, for example "1225 empty changing old".
    // The last word means that "button" still leads to the entry of the previous skin. The index
    // is tested first because a failed lookup gives -1.
    auto state = [&](const std::string& At) {
        states.push_back(At + (sd->Empty ? " empty" : " loaded") + (sd->ChangeSkinDataProcess ? " changing" : "") +
                         (sd->GetControlIndex("button") >= 0 && sd->CtrlList->Items(sd->GetControlIndex("button")) == oldEntry ? " old" : ""));
    };
    sd->OnLoadData = TNotifyEvent::FromCallable([&](TObject* Sender) {
        EXPECT_EQ(Sender, sd);
        state("OnLoadData");
        // Adds how many messages have gone out so far; 1 places the handler after 1225 and before
        // 1226.
        states.back() += " after " + IntToStr(int(Received.size()));
    });
    OnReceive = [&](const std::string&, TMessage& M) { state(IntToStr(M.Msg)); };
    sd->LoadFromFile(ini);
    EXPECT_EQ(Log(), "A:1225|A:1226|A:1227");
    // Three messages and one handler call. It has to be an ASSERT, as the lines below index into
    // the vector.
    ASSERT_EQ(states.size(), 4u);
    // At 1225 the skin already reports itself empty, but the old entries are still in the list and
    // can be looked up.
    EXPECT_EQ(states[0], "1225 empty changing old");
    EXPECT_EQ(states[1], "OnLoadData loaded changing after 1");
    EXPECT_EQ(states[2], "1226 loaded changing");
    // The changing flag is down before 1227 goes out, so a receiver of the last message sees a
    // finished change.
    EXPECT_EQ(states[3], "1227 loaded");

    // A damaged skin sends nothing and keeps the loaded one.
    Received.clear();
    states.clear();
    TbsDataSkinControl* current = sd->CtrlList->Items(0);
    std::string bad = ReadFileBytes(ini);
    // The text searched for is 18 characters long, the count given to replace. One number where a
    // rectangle needs four makes the conversion fail.
    bad.replace(bad.find("skinrect=0,0,30,20"), 18, "skinrect=5");
    WriteFileBytes(Temp / "bad.ini", bad);
    EXPECT_THROW(sd->LoadFromFile(Temp / "bad.ini"), EConvertError);
    // Has four of the five required sections; [SKINCONTROLS] is left out.
    WriteFileBytes(Temp / "nosec.ini", "[VERSION]\r\n[PICTURES]\r\n[FORMINFO]\r\n[SKINOBJECTS]\r\n");
    EXPECT_THROW(sd->LoadFromFile(Temp / "nosec.ini"), EbsSkinError);
    // Here the sections are complete, but the frame picture they name is not on the disk.
    WriteFileBytes(Temp / "nobmp.ini", "[VERSION]\r\n[PICTURES]\r\npicture=missing.bmp\r\n[FORMINFO]\r\n[SKINOBJECTS]\r\n[SKINCONTROLS]\r\n");
    try {
        // Caught by hand to compare the message, which shows that the picture is looked for in the
        // folder of the description.
        sd->LoadFromFile(Temp / "nobmp.ini");
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + Temp / "missing.bmp" + "\". No such file or directory");
    }
    EXPECT_THROW(sd->LoadFromFile(Temp / "none.ini"), EFOpenError);
    // Holds for all four failed loads. Not even 1225 went out, so a load must find its errors
    // before it announces that the old skin is leaving.
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(sd->Empty);
    // The same address as before, so the old list was kept and not rebuilt.
    EXPECT_EQ(sd->CtrlList->Items(0), current);
    sd->Free();
}

// The handler's exception does reach the caller of LoadFromFile, but only after 1226 and 1227 have
// been sent. Forms that were told of the start of a change are thus also told of its end.
TEST_F(SkinData, AFailingLoadHandlerStillEndsTheChange)
{
    Form("A");
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->OnLoadData = TNotifyEvent::FromCallable([](TObject*) { throw Exception("handler failed"); });
    try {
        sd->LoadFromFile(WriteMiniSkin(Temp.Path()));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "handler failed");
    }
    EXPECT_EQ(Log(), "A:1225|A:1226|A:1227");
    EXPECT_FALSE(sd->Empty);
    EXPECT_FALSE(sd->ChangeSkinDataProcess);
    sd->Free();
}

TEST_F(SkinData, ALoadStartedFromAHandlerDuringALoadRaises)
{
    Form("A");
    TbsSkinData* sd = new TbsSkinData(nullptr);
    std::string ini = WriteMiniSkin(Temp.Path());
    std::string nested;
    OnReceive = [&](const std::string&, TMessage& M) {
        // Only 1226 starts the nested load, so with one form there is a single attempt in the
        // middle of the outer load.
        if (M.Msg != SKINMSG_CHANGE)
            return;
        try {
            sd->LoadFromFile(ini);
        } catch (const EbsSkinError& e) {
            // Caught inside the hook, so the error does not travel up through the broadcast and
            // end the outer load.
            nested = e.what();
        }
    };
    sd->LoadFromFile(ini);
    EXPECT_EQ(nested, "A skin is already being loaded");
    // The three messages are those of the outer load; the refused one added none of its own.
    EXPECT_EQ(Log(), "A:1225|A:1226|A:1227");
    // Afterwards loads work again.
    OnReceive = nullptr;
    sd->LoadFromFile(ini);
    EXPECT_FALSE(sd->Empty);
    sd->Free();
}

TEST_F(SkinData, FlagSettersAndResourceStringsSendTheirMessages)
{
    Form("A");
    TbsSkinData* sd = new TbsSkinData(nullptr);
    // Both flags already have this value, and a flag setter sends only when the value changes.
    sd->SetSkinnableForm(true);
    sd->SetAeroBlurEnabled(true);
    EXPECT_EQ(Log(), "");
    sd->SetSkinnableForm(false);
    sd->SetAeroBlurEnabled(false);
    sd->SetShowLayeredBorders(false);
    EXPECT_EQ(Log(), "A:1294|A:1428|A:1427");
    Received.clear();
    TbsResourceStrData* rs = new TbsResourceStrData(nullptr);
    sd->SetResourceStrData(rs);
    // This setter does not compare. Setting the same object again and setting null each send 1274,
    // which makes three entries for three calls.
    sd->SetResourceStrData(rs);
    sd->SetResourceStrData(nullptr);
    EXPECT_EQ(Log(), "A:1274|A:1274|A:1274");
    sd->SetResourceStrData(rs);
    // Without this the skin data would go on pointing at a freed object. The log is cleared
    // afterwards, so the test does not settle whether a message goes out here.
    rs->Free(); // the reference is forgotten
    EXPECT_EQ(sd->ResourceStrData(), nullptr);
    Received.clear();
    // Clearing sends the same three messages as a load, even though this skin data never had a
    // skin.
    sd->ClearSkin();
    EXPECT_EQ(Log(), "A:1225|A:1226|A:1227");

    // While loading, the flags only store; the resource strings still send.
    TComponent* root = new TComponent(nullptr);
    Received.clear();
    {
        TLoadingScope scope(root);
        TbsSkinData* loading = new TbsSkinData(root);
        loading->SetSkinnableForm(false);
        loading->SetShowLayeredBorders(false);
        // The reference is already null and the component is still loading, yet this call sends.
        // It accounts for the single 1274 below.
        loading->SetResourceStrData(nullptr);
        EXPECT_FALSE(loading->SkinnableForm());
        scope.End();
    }
    // Read after loading has ended, so it also shows that the stored flags are not announced late.
    EXPECT_EQ(Log(), "A:1274");
    root->Free();
    sd->Free();
}

// A form root built in code: a skin list holding the default skin and a skin data naming it.
struct TBuilt {
    // Owns the list and the skin data, so freeing it frees whatever is left of both.
    TComponent* Root;
    TbsSkinData* SD;
    TbsCompressedSkinList* List;
};

// Goes through the steps of reading a form: components are made and named under a loading root,
// the skin arrives as binary data, and the list is referred to by name.
TBuilt BuildWithIndex(int Index)
{
    TBuilt b;
    b.Root = new TComponent(nullptr);
    b.Root->SetName("Form1");
    TLoadingScope scope(b.Root);
    b.List = new TbsCompressedSkinList(b.Root);
    b.List->SetName("bsCompressedSkinList1");
    b.List->Skins()->Add();
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(scope.Binary(b.List, "Skins[0].Skin", DefaultSkinData()));
    b.SD = new TbsSkinData(b.Root);
    b.SD->SetName("bsSkinData1");
    // Set while no list is known yet, so the index can only be stored here; a load has to wait for
    // the list.
    b.SD->SetSkinIndex(Index);
    scope.Ref(b.SD, &TbsSkinData::SetSkinList, "bsCompressedSkinList1");
    scope.End();
    return b;
}

TEST_F(SkinData, TheDefaultSkinLoadsWhileTheFormIsReadOnlyForIndexZero)
{
    TBuilt zero = BuildWithIndex(0);
    EXPECT_FALSE(zero.SD->Empty);
    // The exact counts catch entries of the default skin that are dropped or read twice.
    EXPECT_EQ(zero.SD->CtrlList->Count(), 68);
    EXPECT_EQ(zero.SD->ObjectList->Count(), 13);
    zero.Root->Free();

    // The list has one item, so index 1 points past its end. It is kept as read, but nothing is
    // loaded and item 0 is not taken in its place.
    TBuilt one = BuildWithIndex(1);
    EXPECT_TRUE(one.SD->Empty);
    EXPECT_EQ(one.SD->SkinIndex(), 1);
    // An index outside the list is not stored; the same index loads nothing.
    one.SD->SetSkinIndex(5);
    EXPECT_EQ(one.SD->SkinIndex(), 1);
    EXPECT_TRUE(one.SD->Empty);
    // Once the form is read, setting a valid index loads at once.
    one.SD->SetSkinIndex(0);
    EXPECT_FALSE(one.SD->Empty);
    // Made only now, so the load just above leaves nothing in the log.
    Form("A");
    Received.clear();
    one.SD->SetSkinIndex(0);
    EXPECT_EQ(Log(), "");
    // An empty item loads nothing and says nothing.
    one.List->Skins()->Add();
    // The index is valid now, but its item holds no skin, so the skin loaded from item 0 stays in
    // use.
    one.SD->SetSkinIndex(1);
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(one.SD->Empty);
    // Freeing the list clears the reference.
    one.List->Free();
    EXPECT_EQ(one.SD->SkinList(), nullptr);
    // With no list there is no range to check, so 7 is stored, whereas 5 was turned down above.
    one.SD->SetSkinIndex(7);
    EXPECT_EQ(one.SD->SkinIndex(), 7);
    one.Root->Free();
}

TEST_F(SkinData, NothingIsSentWithoutTheScreen)
{
    // Ends the application before the skin data exists. TearDown calls DoneApplication again, so a
    // second call has to be harmless.
    DoneApplication();
    TSkinTemp& t = Temp;
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->LoadFromFile(WriteMiniSkin(t.Path()));
    sd->ClearSkin();
    EXPECT_TRUE(sd->Empty);
    sd->Free();
}

TEST_F(SkinData, LookupsAreExactAndTakeTheFirst)
{
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->CtrlList->Add(new TbsDataSkinButtonControl("button"));
    // The list accepts the same name twice; the second entry can then be reached by position but
    // not by name.
    sd->CtrlList->Add(new TbsDataSkinButtonControl("button"));
    sd->ObjectList->Add(new TbsDataSkinCaption("caption"));
    EXPECT_EQ(sd->GetControlIndex("button"), 0);
    EXPECT_EQ(sd->GetControlIndex("Button"), -1);
    // The start of a name is not a match either.
    EXPECT_EQ(sd->GetControlIndex("butto"), -1);
    EXPECT_EQ(sd->GetIndex("caption"), 0);
    EXPECT_EQ(sd->GetIndex("CAPTION"), -1);
    // No picture was added, so even index 0 is out of range and raises. ActivePicture, in
    // contrast, answers null for -1.
    EXPECT_THROW(sd->DeleteBitMap(0), EListError);
    EXPECT_EQ(sd->ActivePicture(-1), nullptr);
    sd->Free();
}

TEST_F(SkinData, GlobalChangeFontChangesTheListedKindsOnly)
{
    TbsSkinData* sd = new TbsSkinData(nullptr);
    // The kind word doubles as the entry's name. The casts below rely on the factory building the
    // class that belongs to each word.
    auto obj = [&](const char* kind) {
        TbsDataSkinObject* o = CreateSkinObject(kind, kind);
        sd->ObjectList->Add(o);
        return o;
    };
    auto ctl = [&](const char* kind) {
        TbsDataSkinControl* c = CreateSkinControl(kind, kind);
        sd->CtrlList->Add(c);
        return c;
    };
    auto* mi = static_cast<TbsDataSkinMenuItem*>(obj("menuitem"));
    auto* cap = static_cast<TbsDataSkinCaption*>(obj("caption"));
    // This entry, like bevel and scrollbar below, is only there for the font change to walk over;
    // none of its values is compared.
    obj("stdbutton");
    auto* grid = static_cast<TbsDataSkinGridControl*>(ctl("grid"));
    auto* clb = static_cast<TbsDataSkinCheckListBox*>(ctl("checklistbox"));
    auto* memo = static_cast<TbsDataSkinMemoControl*>(ctl("memo"));
    auto* mb = static_cast<TbsDataSkinMenuButtonControl*>(ctl("menubutton"));
    auto* am = static_cast<TbsDataSkinAppMenu*>(ctl("appmenu"));
    auto* tab = static_cast<TbsDataSkinTabControl*>(ctl("tab"));
    ctl("bevel");
    ctl("scrollbar");
    // The number is added to each height and does not replace it: a control starting at 13 ends at
    // 15, a menu item starting at 0 ends at 2.
    sd->GlobalChangeFont("Sans", 2);
    EXPECT_EQ(sd->HintWindow->FontName, "Sans");
    EXPECT_EQ(sd->HintWindow->FontHeight, 15);
    EXPECT_EQ(mi->FontName, "Sans");
    EXPECT_EQ(mi->FontHeight, 2); // built in code: height 0
    EXPECT_EQ(cap->FontName, "Sans");
    EXPECT_EQ(grid->FontHeight, 15);
    EXPECT_EQ(grid->FixedFontName, "Sans");
    // A grid has a second font for its fixed cells, and a check list box one for its caption; both
    // have to change along with the main one.
    EXPECT_EQ(grid->FixedFontHeight, 15);
    EXPECT_EQ(clb->FontHeight, 15);
    EXPECT_EQ(clb->CaptionFontName, "Sans");
    EXPECT_EQ(clb->CaptionFontHeight, 15);
    EXPECT_EQ(memo->FontName, "Sans");
    EXPECT_EQ(mb->FontHeight, 15);
    EXPECT_EQ(am->FontName, "Sans");
    EXPECT_EQ(am->FontHeight, 2);
    // The page font height stays out of the change: it is still 0, while FontHeight went from 0 to
    // 2.
    EXPECT_EQ(am->FontPageHeight, 0);
    EXPECT_EQ(tab->FontName, "Sans");
    sd->Free();
}

TEST_F(SkinData, SavingWritesCrLfAndStoreToDiskRefusesUnsafeNames)
{
    TSkinTemp& t = Temp;
    TbsSkinData* sd = new TbsSkinData(nullptr);
    // Without a skin, saving must be refused before the file is created, as the next line checks.
    EXPECT_THROW(sd->SaveToFile(t / "empty.ini"), EbsSkinError);
    EXPECT_FALSE(FileExists(t / "empty.ini"));
    sd->LoadFromFile(WriteMiniSkin(t.Path()));
    ForceDirectories(t / "out");
    sd->StoreToDisk(t / "out/skin.ini");
    // The description is stored together with the frame picture, the mask and both active
    // pictures.
    for (const char* f : {"skin.ini", "frame.bmp", "mask.bmp", "sheet0.bmp", "sheet1.bmp"})
        EXPECT_TRUE(FileExists(t / "out/" + f)) << f;
    std::string text = ReadFileBytes(t / "out/skin.ini");
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(text.rfind("[VERSION]\r\nver=1\r\n", 0), 0u);
    // The first line feed must stand right behind the first carriage return.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);

    struct TCase {
        // Spoils one thing in a freshly loaded skin; Error is the complete text of the refusal
        // that must follow.
        std::function<void()> Damage;
        const char* Error;
    } cases[] = {
        {[&] { sd->FActivePicturesNames->SetStrings(0, "../x.bmp"); }, "Picture name \"../x.bmp\" is not a plain file name"},
        {[&] { sd->FActivePicturesNames->SetStrings(0, "/tmp/x.bmp"); }, "Picture name \"/tmp/x.bmp\" is not a plain file name"},
        {[&] { sd->FActivePicturesNames->SetStrings(0, ".."); }, "Picture name \"..\" is not a plain file name"},
        {[&] { sd->FActivePicturesNames->SetStrings(0, ""); }, "Picture name \"\" is not a plain file name"},
        {[&] { sd->FActivePicturesNames->SetStrings(1, "sheet0.bmp"); }, "Picture name \"sheet0.bmp\" names two files"},
        {[&] { sd->FMaskName = "frame.bmp"; }, "Picture name \"frame.bmp\" names two files"},
        {[&] { sd->FPictureName = "skin.ini"; }, "Picture name \"skin.ini\" names two files"},
        {[&] { sd->FActivePicturesNames->Delete(1); }, "The skin has 2 pictures but 1 picture names"},
    };
    for (const TCase& c : cases) {
        // Loads the good copy again, so the damage of the case before does not carry over.
        sd->LoadFromFile(t / "out/skin.ini");
        c.Damage();
        // The folder is made beforehand, so a refusal cannot come from a missing folder.
        ForceDirectories(t / "refused");
        try {
            sd->StoreToDisk(t / "refused/skin.ini");
            ADD_FAILURE() << c.Error;
        } catch (const EbsSkinError& e) {
            EXPECT_STREQ(e.what(), c.Error);
        }
        // The names must be checked before the description is written, or a refused save would
        // leave it behind.
        EXPECT_FALSE(FileExists(t / "refused/skin.ini")) << c.Error;
    }
    sd->Free();
}

TEST_F(SkinData, AMaskLargerThanTheFramePictureIsLeftOut)
{
    TSkinTemp& t = Temp;
    const std::string ini = WriteMiniSkin(t.Path());
    struct TCase {
        const char* What;
        int W, H;
        bool Kept;
    } cases[] = {{"the picture's size", 40, 30, true}, {"smaller", 20, 10, true},
                 {"one column wider", 41, 30, false}, {"one row taller", 40, 31, false}, {"16384 square", 16384, 16384, false}};
    for (const TCase& c : cases) {
        // Overwrites the mask that the description already names, so the description is the same
        // for every case. The frame picture stays at 40x30, and one side being larger is enough to
        // lose the mask.
        WriteFileBytes(t / "mask.bmp", BmpBytes(c.W, c.H, 1, 0));
        TbsSkinData* sd = new TbsSkinData(nullptr);
        // Succeeds in every case; a mask that is too large leads to a warning and not to an
        // exception.
        sd->LoadFromFile(ini);
        EXPECT_EQ(!sd->FMask->Empty(), c.Kept) << c.What;
        if (c.Kept) {
            EXPECT_TRUE(sd->LoadWarnings.empty()) << c.What;
            EXPECT_EQ(sd->FMaskName, "mask.bmp") << c.What;
        } else {
            ASSERT_EQ(sd->LoadWarnings.size(), 1u) << c.What;
            EXPECT_EQ(sd->LoadWarnings[0],
                      Format("The mask (%dx%d) is larger than the frame picture (40x30) and is left out", c.W, c.H));
            // The name goes together with the picture, so the two stay in agreement.
            EXPECT_EQ(sd->FMaskName, "") << c.What;
        }
        // The frame still has its picture and its geometry.
        EXPECT_EQ(sd->FPicture->Width(), 40) << c.What;
        EXPECT_EQ(sd->ClRect, Rect(3, 10, 37, 27)) << c.What;
        sd->Free();
    }
}

TEST_F(SkinData, GlowSizesAreReadWithinTheirBound)
{
    TSkinTemp& t = Temp;
    // 8150 is cut down to the upper bound and -5 is raised to 0, while 64 and 7 pass unchanged.
    for (const auto& [text, want] : std::vector<std::pair<std::string, int>>{{"8150", bsMaxGlowSize},
                                                                               {"64", 64}, {"7", 7}, {"-5", 0}}) {
        const std::string ini = WriteMiniSkin(t.Path(), "[caption]\r\nglowsize=" + text + "\r\n");
        // The caption object of the description.
        std::string body = ReadFileBytes(ini);
        // The new [caption] section counts only if the object list names it, so a line is added
        // and the count goes from 1 to 2. The text replaced is 32 characters long: 7 for the
        // count, 2 for the line end and 23 for the entry.
        body.replace(body.find("count=1\r\n0=closebutton:stdbutton"), 32, "count=2\r\n0=closebutton:stdbutton\r\n1=caption:caption");
        WriteFileBytes(ini, body);
        TbsSkinData* sd = new TbsSkinData(nullptr);
        sd->LoadFromFile(ini);
        auto* caption = dynamic_cast<TbsDataSkinCaption*>(sd->ObjectList->Items(sd->GetIndex("caption")));
        // The cast gives null if the entry is of another class, so the test stops before using it.
        ASSERT_NE(caption, nullptr) << text;
        EXPECT_EQ(caption->GlowSize, want) << text;
        sd->Free();
    }
}

TEST_F(SkinData, AddAndDeleteBitmapsKeepNamesAndPicturesInStep)
{
    TSkinTemp& t = Temp;
    WriteFileBytes(t / "p.bmp", BmpBytes(5, 4, 24));
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->AddBitMap(t / "p.bmp");
    // A failed add must leave both lists alone: below there is still one picture and one name.
    EXPECT_THROW(sd->AddBitMap(t / "none.bmp"), EFOpenError);
    ASSERT_EQ(sd->FActivePictures->Count(), 1);
    // The name is stored without its folder, although the picture was added by its full path.
    EXPECT_EQ(sd->FActivePicturesNames->Text(), "p.bmp\r\n");
    EXPECT_EQ(sd->ActivePicture(0)->Width(), 5);
    // One past the last picture, so it raises and removes neither the picture nor the name.
    EXPECT_THROW(sd->DeleteBitMap(1), EListError);
    sd->DeleteBitMap(0);
    EXPECT_EQ(sd->FActivePictures->Count(), 0);
    EXPECT_EQ(sd->FActivePicturesNames->Count(), 0);
    sd->Free();
}

} // namespace
