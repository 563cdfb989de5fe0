// Skin changes as the frame lives them: the order of the announcements, the walk over the form's
// controls, the frame applied again (size, minimum, client size), skins that cannot frame the form, a
// damaged skin, skin data freed while in use, and many loads in a row.
#include "FrameTestSupport.h"

#include "bsEffects.h"
#include "bsSkinChange.h"

using SkinFormSkinChange = TFrameFixture;

namespace {

// A control of the form that answers the skin-change walk and writes what it is told into a log.
class TLogControl : public TWinControl, public TbsSkinChangeClient {
public:
    TLogControl(TWinControl* AParent, TbsSkinData* AData, std::vector<std::string>* ALog, std::string AName)
        : TWinControl(AParent), Data(AData), Log(ALog), Tag(std::move(AName))
    {
        SetParent(AParent);
        SetBounds(10, 10, 40, 20);
    }
    TbsSkinData* SkinChangeData() const override { return Data; }
    void SkinChangeBefore() override { Log->push_back(Tag + " before"); }
    void SkinChangeApply() override { Log->push_back(Tag + " apply"); }

    TbsSkinData* Data;
    std::vector<std::string>* Log;
    std::string Tag;
};

// The slot the region table hands out next, the highest of a batch: it only grows when regions leak.
uint32_t RegionTableReach()
{
    std::vector<HRGN> batch;
    uint32_t reach = 0;
    for (int i = 0; i < 64; ++i) {
        batch.push_back(CreateRectRgn(0, 0, 1, 1));
        reach = std::max(reach, uint32_t(batch.back()) & 0xFFFFF);
    }
    for (HRGN r : batch)
        DeleteObject(r);
    return reach;
}

}   // namespace

TEST_F(SkinFormSkinChange, AnnouncementsReachTheFrameAndTheControlsOfThatSkinInOrder)
{
    TbsSkinData* sd = ProbeSkin();
    TbsSkinData* other = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200);
    std::vector<std::string> log;
    new TLogControl(f.Form, sd, &log, "mine");
    new TLogControl(f.Form, other, &log, "other");
    f.Frame->OnBeforeChangeSkinData = TNotifyEvent::FromCallable([&](TObject*) {
        log.push_back("form before");
        // While the skin is away the frame holds no object and paints nothing.
        EXPECT_EQ(f.Frame->ObjectCount(), 0);
        EXPECT_TRUE(f.Frame->FStopPainting);
    });
    f.Frame->OnChangeSkinData = TNotifyEvent::FromCallable([&](TObject*) { log.push_back("form change"); });
    f.Frame->OnAfterChangeSkinData = TNotifyEvent::FromCallable([&](TObject*) { log.push_back("form after"); });

    sd->LoadFromFile(WriteProbeSkin());
    EXPECT_EQ(log, (std::vector<std::string>{"mine before", "form before", "form change", "mine apply", "form after"}));
    EXPECT_FALSE(f.Frame->FStopPainting);
    EXPECT_TRUE(f.Frame->FSkinSupport);
    EXPECT_EQ(f.Frame->ObjectCount(), 6);

    // A change of another skin data passes the frame by; its controls of that skin re-read their entries.
    log.clear();
    other->LoadFromFile(WriteProbeSkin());
    EXPECT_EQ(log, (std::vector<std::string>{"other apply", "form after"}));
    // A change for every skin (no skin data named) walks all controls.
    log.clear();
    SendMessage(f->Handle(), SKINMSG_CHANGE, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"mine apply", "other apply"}));
}

TEST_F(SkinFormSkinChange, TheFrameIsAppliedAgainAtTheNewSkinsSizes)
{
    TbsSkinData* sd = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200);
    // Smaller than the skin allows: the form grows to its minimum.
    f->SetBounds(100, 80, 40, 20);
    f.Frame->SetSkinData(sd);
    EXPECT_EQ(f->Width(), 100);
    EXPECT_EQ(f->Height(), 30);
    // A client size of the component's own is applied again after every change, over the form's.
    f.Frame->SetClientWidth(250);
    f.Frame->SetClientHeight(120);
    sd->LoadFromFile(WriteProbeSkin());
    EXPECT_EQ(f->ClientWidth(), 250);
    EXPECT_EQ(f->ClientHeight(), 120);
    EXPECT_EQ(f->Width(), 250 + 10);
    EXPECT_EQ(f->Height(), 120 + 30);
    // Rolled up, the client size waits for the roll-down.
    f.Frame->SetRollUpState(true);
    sd->LoadFromFile(WriteProbeSkin());
    EXPECT_EQ(f->Height(), 30);
    f.Frame->SetRollUpState(false);
    EXPECT_EQ(f->ClientHeight(), 120);
}

TEST_F(SkinFormSkinChange, ASkinThatCannotFrameTheFormGivesTheBuiltInFrame)
{
    TbsSkinData* sd = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200);
    ASSERT_EQ(Pixel(f.Form, 0, 0), 0xFF000000u);   // the mask cuts the corner away

    struct TCase {
        const char* Name;
        TRect ClRect;
    };
    for (const TCase& c : {TCase{"client wider than the picture", TRect{5, 25, 195, 55}},
                           TCase{"client below the picture", TRect{5, 25, 95, 75}},
                           TCase{"inverted client", TRect{95, 25, 5, 55}}, TCase{"negative client", TRect{-5, 25, 95, 55}},
                           TCase{"no client (no description)", TRect{0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.Name);
        sd->ClRect = c.ClRect;
        f.Frame->SetSkinData(sd);
        Pump();
        EXPECT_FALSE(f.Frame->FSkinSupport);
        EXPECT_EQ(f.Frame->SkinData(), sd);   // the controls keep the skin
        EXPECT_NE(Pixel(f.Form, 0, 0), 0xFF000000u);   // rectangular and painted
        EXPECT_EQ(Hit(f.Form, 150, 10), HTCAPTION);
        EXPECT_EQ(f->ClientWidth(), 300 - 6);
    }
    sd->ClRect = probe::ClRect;
    f.Frame->SetSkinData(sd);
    Pump();
    EXPECT_TRUE(f.Frame->FSkinSupport);

    // An empty skin announced as changed: the built-in frame, a rectangular window.
    sd->Empty = true;
    SendMessage(f->Handle(), SKINMSG_CHANGE, WPARAM(sd), 0);
    Pump();
    EXPECT_FALSE(f.Frame->FSkinSupport);
    EXPECT_EQ(f.Frame->ObjectCount(), 6);   // the built-in buttons and caption
    EXPECT_NE(Pixel(f.Form, 0, 0), 0xFF000000u);
    sd->Empty = false;
}

TEST_F(SkinFormSkinChange, ADamagedSkinNeverReachesTheFormAndTheLookStays)
{
    TbsSkinData* sd = DefaultSkin();
    TFrameForm f = Make(sd, 400, 300);
    const TSurfacePtr before = CaptureWindowSurface(f->Handle());
    int announced = 0;
    f.Frame->OnBeforeChangeSkinData = TNotifyEvent::FromCallable([&](TObject*) { ++announced; });
    f.Frame->OnChangeSkinData = TNotifyEvent::FromCallable([&](TObject*) { ++announced; });

    std::ofstream(Folder + "/damaged.ini", std::ios::binary) << "[VERSION]\r\nver=1\r\n";
    std::ofstream(Folder + "/nopicture.ini", std::ios::binary)
        << "[VERSION]\r\nver=1\r\n[PICTURES]\r\npicture=absent.bmp\r\nactivepicturescount=0\r\n";
    std::ofstream(Folder + "/garbage.skn", std::ios::binary) << "not a skin at all";
    for (const char* name : {"damaged.ini", "nopicture.ini", "absent.ini"})
        EXPECT_ANY_THROW(sd->LoadFromFile(Folder + "/" + name)) << name;
    EXPECT_ANY_THROW(sd->LoadFromCompressedFile(Folder + "/garbage.skn"));
    f->Invalidate();
    SendMessage(f->Handle(), WM_NCPAINT, 0, 0);
    Pump();
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(f.Frame->FSkinSupport);
    EXPECT_FALSE(f.Frame->FStopPainting);
    const TSurfacePtr after = CaptureWindowSurface(f->Handle());
    ASSERT_EQ(after->Width(), before->Width());
    ASSERT_EQ(after->Height(), before->Height());
    for (int y = 0; y < after->Height(); ++y)
        ASSERT_EQ(std::memcmp(after->ScanLine(y), before->ScanLine(y), size_t(after->Width()) * 4), 0) << "row " << y;
}

TEST_F(SkinFormSkinChange, SkinDataFreedWhileInUseLeavesTheBuiltInFrame)
{
    TbsSkinData* sd = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200);
    Hover(f, "closebutton");
    sd->Free();
    EXPECT_EQ(f.Frame->SkinData(), nullptr);
    EXPECT_FALSE(f.Frame->FSkinSupport);
    // Everything that paints or asks the frame afterwards works on the built-in frame.
    SendMessage(f->Handle(), WM_NCPAINT, 0, 0);
    H().MouseMove(ScreenOf(f.Form, 150, 10));
    AdvanceTime(60);
    Pump();
    EXPECT_EQ(Hit(f.Form, 150, 10), HTCAPTION);
    EXPECT_NE(Pixel(f.Form, 0, 0), 0xFF000000u);
    f->SetBounds(100, 80, 320, 220);
    Pump();
    EXPECT_EQ(f->ClientWidth(), 320 - 6);
}

TEST_F(SkinFormSkinChange, CaptionActivityIsToldOnEveryCall)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    int activated = 0, deactivated = 0;
    f.Frame->OnActivate = TNotifyEvent::FromCallable([&](TObject*) { ++activated; });
    f.Frame->OnDeActivate = TNotifyEvent::FromCallable([&](TObject*) { ++deactivated; });
    const bool active = f.Frame->GetFormActive();
    for (int i = 0; i < 3; ++i)
        f.Frame->UpdateCaptionActive(false);
    EXPECT_EQ(active ? activated : deactivated, 3);
    EXPECT_EQ(active ? deactivated : activated, 0);
}

TEST_F(SkinFormSkinChange, ManyLoadsGoodAndDamagedLeaveNothingBehind)
{
    TbsSkinData* sd = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200);
    const std::string good = WriteProbeSkin();
    std::ofstream(Folder + "/damaged.ini", std::ios::binary) << "[VERSION]\r\nver=1\r\n";
    auto cycle = [&] {
        sd->LoadFromFile(good);
        EXPECT_ANY_THROW(sd->LoadFromFile(Folder + "/damaged.ini"));
        SendMessage(f->Handle(), WM_NCPAINT, 0, 0);
        Pump();
    };
    cycle();
    cycle();
    const int bitmaps = RegisteredBitmapCount();
    const uint32_t regions = RegionTableReach();
    for (int i = 0; i < 198; ++i)
        cycle();
    EXPECT_EQ(RegisteredBitmapCount(), bitmaps);
    EXPECT_EQ(RegionTableReach(), regions);
    EXPECT_TRUE(f.Frame->FSkinSupport);
    EXPECT_EQ(Pixel(f.Form, 0, 0), 0xFF000000u);
}

// At an unchanged size a skin change only gives the window its new frame. Where a resize can be seen (a
// handler of the form's OnResize, an aligned control) the form is still set a pixel narrower and back, as
// before; elsewhere the client area follows the new frame without it.
TEST_F(SkinFormSkinChange, ResizesOnASkinChangeAreKeptWhereTheyCanBeSeen)
{
    TbsSkinData* sd = ProbeSkin();
    for (const bool handler : {true, false}) {
        SCOPED_TRACE(handler ? "OnResize handler" : "aligned control");
        TFrameForm f = Make(sd, 300, 200);
        std::vector<int> widths;
        if (handler)
            f->OnResize = TNotifyEvent::FromCallable([&](TObject*) { widths.push_back(f->Width()); });
        auto* panel = new TWinControl(f.Form);
        panel->SetParent(f.Form);
        if (!handler)
            panel->SetAlign(alClient);
        f.Frame->SetSkinData(nullptr);   // the built-in frame: a client of 294 x 171
        Pump();
        widths.clear();
        f.Frame->SetSkinData(sd);
        Pump();
        EXPECT_EQ(widths, handler ? (std::vector<int>{299, 300}) : std::vector<int>{});
        EXPECT_EQ(f->ClientWidth(), 300 - 10);
        EXPECT_EQ(f->ClientHeight(), 200 - 30);
        if (!handler) {
            EXPECT_EQ(panel->Width(), 300 - 10);
        }
    }
    // Neither: the client area still follows the frame.
    TFrameForm f = Make(sd, 300, 200);
    f.Frame->SetSkinData(nullptr);
    Pump();
    EXPECT_EQ(f->ClientWidth(), 300 - 6);
    f.Frame->SetSkinData(sd);
    Pump();
    EXPECT_EQ(f->ClientWidth(), 300 - 10);
    EXPECT_EQ(f->ClientHeight(), 200 - 30);
}
