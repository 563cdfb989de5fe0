// The hyperlink label: the click opens the address through the system actions after OnClick, the default
// and skinned fonts with their underline rules, hover colour and glow, the embossed disabled text and the
// measuring rules.
#include "SkinCtlTestSupport.h"
#include "SystemActions.h"
#include "bsSkinExCtrls.h"

namespace {

class SkinLinkLabel : public TSkinCtlFixture {
protected:
    void SetUp() override
    {
        TSkinCtlFixture::SetUp();
        SetSystemActions(&Recorder);
        Label = new TbsSkinLinkLabel(Form);
        Label->SetParent(Form);
        Label->SetBounds(20, 20, 120, 20);
        Label->SetCaption("主页");
        Label->DefaultFont()->SetHeight(-13);
    }
    void TearDown() override
    {
        SetSystemActions(nullptr);
        delete Skin;
        TSkinCtlFixture::TearDown();
    }
    // The canvas font after the label drew (or measured) its text.
    TFont* Drawn(UINT Flags = 0)
    {
        TRect r = Label->ClientRect();
        Label->DoDrawText(r, Flags);
        return Label->Canvas()->Font();
    }
    TbsDataSkinStdLabelControl* StdLabelEntry()
    {
        Skin = new TProbeSkin(Form);
        auto* e = Skin->Add<TbsDataSkinStdLabelControl>("stdlabel");
        e->FontName = "Tahoma";
        e->FontHeight = 13;
        e->FontColor = TColor(0x102030);
        e->ActiveFontColor = TColor(0x405060);
        return e;
    }
    TSystemActionsRecorder Recorder;
    TbsSkinLinkLabel* Label = nullptr;
    TProbeSkin* Skin = nullptr;
};

} // namespace

TEST_F(SkinLinkLabel, AClickRunsOnClickThenOpensTheAddressUnchanged)
{
    std::vector<std::string> log;
    Label->OnClick = TNotifyEvent::FromCallable([&](TObject*) {
        log.push_back("OnClick");
        EXPECT_TRUE(Recorder.Lines().empty());
    });
    for (const char* url : {"https://example.invalid/a b", "mailto:\"x\"@example.invalid", "$(rm -rf ~)",
                            "-x\nsecond line"}) {
        Recorder.Clear();
        log.clear();
        Label->SetURL(url);
        Click(Label, 5, 5);
        EXPECT_EQ(log, (std::vector<std::string>{"OnClick"}));
        EXPECT_EQ(Recorder.Lines(), (std::vector<std::string>{std::string("open-url ") + url}));
    }
    // Without an address only OnClick.
    Recorder.Clear();
    Label->SetURL("");
    Click(Label, 5, 5);
    EXPECT_TRUE(Recorder.Lines().empty());
    // A handler that frees the label: nothing of it is touched afterwards.
    Label->SetURL("https://example.invalid/");
    Label->OnClick = TNotifyEvent::FromCallable([&](TObject*) { Label->Free(); });
    Click(Label, 5, 5);
    EXPECT_TRUE(Recorder.Lines().empty());
}

TEST_F(SkinLinkLabel, TheDefaultLookHoverAndUnderlineRules)
{
    EXPECT_EQ(Label->Cursor(), crHandPoint);
    EXPECT_TRUE(Label->Transparent());
    TFont* f = Drawn();
    EXPECT_TRUE(f->Style().Contains(fsUnderline));
    EXPECT_EQ(f->Color(), Label->DefaultFont()->Color());
    // Hovered: the active colour.
    MoveTo(Label, 5, 5);
    EXPECT_TRUE(Label->MouseIn());
    EXPECT_EQ(Drawn()->Color(), TColor(0xFF0000));
    MoveTo(Form, 300, 250);
    EXPECT_FALSE(Label->MouseIn());
    // UseUnderLine off: no underline while enabled; underlined again while disabled.
    Label->SetUseUnderLine(false);
    EXPECT_FALSE(Drawn()->Style().Contains(fsUnderline));
    Label->SetEnabled(false);
    EXPECT_TRUE(Drawn()->Style().Contains(fsUnderline));
}

TEST_F(SkinLinkLabel, TheSkinnedFontColoursAndGlow)
{
    StdLabelEntry();
    Label->SetSkinData(Skin->SD);
    EXPECT_NE(Label->SkinIndex(), -1);
    EXPECT_EQ(Drawn()->Color(), TColor(0x102030));
    EXPECT_TRUE(Drawn()->Style().Contains(fsUnderline));
    Label->SetUseUnderLine(false);
    EXPECT_FALSE(Drawn()->Style().Contains(fsUnderline));
    MoveTo(Label, 5, 5);
    EXPECT_EQ(Drawn()->Color(), TColor(0x405060));
    // With the glow the text keeps its colour (the glow has the active one) and sits GlowSize lower.
    Label->SetGlowEffect(true);
    Label->SetGlowSize(6);
    EXPECT_EQ(Drawn()->Color(), TColor(0x102030));
    TRect r{0, 0, 200, 0};
    Label->DoDrawText(r, DT_CALCRECT);
    EXPECT_EQ(r.Bottom, 13 + 6);
    Label->Invalidate();
    Pump();
    // An entry of another kind counts as missing.
    Skin->SD->CtrlList->Clear();
    Skin->Add<TbsDataSkinPanelControl>("stdlabel");
    Label->ChangeSkinData();
    EXPECT_EQ(Label->SkinIndex(), -1);
}

TEST_F(SkinLinkLabel, TheGlowSizeStaysWithinItsBound)
{
    Label->SetCaption("链接");
    Label->SetGlowEffect(true);
    Label->SetGlowSize(0);
    TRect plain{0, 0, 200, 0};
    Label->DoDrawText(plain, DT_CALCRECT);
    for (const auto& [given, kept] : std::vector<std::pair<int, int>>{{8150, bsMaxGlowSize}, {-3, 0}, {12, 12}}) {
        Label->SetGlowSize(given);
        EXPECT_EQ(Label->GlowSize(), kept) << given;
        // The text sits the glow lower; a hovered label draws its glow of that size.
        TRect r{0, 0, 200, 0};
        Label->DoDrawText(r, DT_CALCRECT);
        EXPECT_EQ(r.Bottom, plain.Bottom + kept) << given;
        MoveTo(Label, 2, 2);
        Label->Invalidate();
        Pump();
    }
}

TEST_F(SkinLinkLabel, DisabledTextIsEmbossedAndMeasuresNeverZero)
{
    Label->SetEnabled(false);
    Label->SetColor(clBlack);
    Label->SetTransparent(false);
    Label->SetCaption("■■■■");
    Pump();
    bool shadow = false, highlight = false;
    TSurfacePtr s = CaptureWindowSurface(Form->Handle());
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 80; ++x) {
            const uint8_t* p = s->ScanLine(y) + x * 4;
            const uint32_t rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            shadow = shadow || rgb == RgbOf(clBtnShadow);
            highlight = highlight || rgb == RgbOf(clBtnHighlight);
        }
    // The shadow-coloured text and, one pixel right and down, the highlight copy peeking out.
    EXPECT_TRUE(shadow);
    EXPECT_TRUE(highlight);
    for (const char* caption : {"", "&"}) {
        Label->SetCaption(caption);
        TRect r{0, 0, 0, 0};
        Label->DoDrawText(r, DT_CALCRECT);
        EXPECT_GT(r.Width(), 0) << caption;
        EXPECT_GT(r.Height(), 0) << caption;
    }
}
