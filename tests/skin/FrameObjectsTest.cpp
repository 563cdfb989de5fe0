// Frame objects: which caption buttons show, their hints, their looks from the skin, hover and press with
// the mouse, animations; and the object list's operations.
#include "FrameTestSupport.h"

using SkinFormObjects = TFrameFixture;
using SkinFormButtons = TFrameFixture;

namespace {

std::string Shown(TbsSkinForm* F)
{
    std::string s;
    for (int i = 0; i < F->ObjectCount(); ++i) {
        TbsActiveSkinObject* o = F->Objects(i);
        s += o->IDName + "=" + (o->Visible ? "v" : "-") + (o->Enabled ? "e" : "-") + " ";
    }
    return s;
}

}   // namespace

TEST_F(SkinFormObjects, BorderIconsDecideWhichButtonsShow)
{
    TbsSkinData* sd = ProbeSkin("[dialogclosebutton]\r\ncommand=cmclose\r\nskinrectinapicture=1\r\nactivepictureindex=0\r\n"
                                "skinrect=0,0,16,16\r\n"
                                "[custom]\r\ncommand=cmdefault\r\nskinrectinapicture=1\r\nactivepictureindex=0\r\n"
                                "skinrect=0,0,16,16\r\n",
                                true, {"dialogclosebutton:stdbutton", "custom:stdbutton"});
    TFrameForm f = Make(sd, 300, 200, bsSingle, biSystemMenu | biMinimize | biMaximize | biRollUp);
    EXPECT_EQ(Shown(f.Frame), "caption=ve closebutton=ve maxbutton=ve minbutton=ve sysmenubutton=ve rollupbutton=ve "
                              "dialogclosebutton=-- custom=-e ");
    // Without icons (or with the system menu alone) the dialog's close button stands in for the close button.
    f.Frame->SetBorderIcons(0);
    EXPECT_EQ(Shown(f.Frame), "caption=ve closebutton=-- maxbutton=-- minbutton=-- sysmenubutton=-- rollupbutton=-- "
                              "dialogclosebutton=ve custom=-e ");
    f.Frame->SetBorderIcons(biSystemMenu);
    EXPECT_EQ(Object(f.Frame, "dialogclosebutton")->Visible, true);
    EXPECT_EQ(Object(f.Frame, "sysmenubutton")->Visible, true);
    // The system menu can be switched off; a free button shows when the application says so.
    f.Frame->SetDisableSystemMenu(true);
    f.Frame->OnActivateCustomObject =
        TbsActivateCustomObjectEvent::FromCallable([](const std::string& Name, bool& Visible) { Visible = Name == "custom"; });
    f.Frame->SetBorderIcons(biSystemMenu | biMinimize);
    EXPECT_EQ(Shown(f.Frame), "caption=ve closebutton=ve maxbutton=-- minbutton=ve sysmenubutton=-- rollupbutton=-- "
                              "dialogclosebutton=-- custom=ve ");
    // Hidden caption buttons: the separately drawn ones go, disabled.
    f.Frame->SetHideCaptionButtons(true);
    f.Frame->UpdateCaptionButtons();
    EXPECT_EQ(Shown(f.Frame), "caption=ve closebutton=-- maxbutton=-- minbutton=-- sysmenubutton=-- rollupbutton=-- "
                              "dialogclosebutton=-- custom=-- ");
}

TEST_F(SkinFormObjects, DefaultHintsComeFromTheCommandsAndTheResourceStrings)
{
    TFrameForm f = Make(ProbeSkin());
    auto* close = static_cast<TbsSkinStdButtonObject*>(Object(f.Frame, "closebutton"));
    EXPECT_EQ(close->Hint, "Close");
    EXPECT_EQ(Object(f.Frame, "sysmenubutton")->Hint, "System menu");
    EXPECT_EQ(Object(f.Frame, "rollupbutton")->Hint, "Roll Up");
    EXPECT_EQ(close->RestoreHint, "Restore");
    // Skin resource strings translate them; a change of the strings is announced (1274).
    auto* rs = new TbsResourceStrData(Application);
    TStringList lines;
    lines.Add("CLOSEBUTTON_HINT=关闭");
    lines.Add("RESTORE_HINT=还原");
    rs->SetResStrings(&lines);
    f.Frame->SkinData()->SetResourceStrData(rs);
    EXPECT_EQ(Object(f.Frame, "closebutton")->Hint, "关闭");
    EXPECT_EQ(static_cast<TbsSkinStdButtonObject*>(Object(f.Frame, "maxbutton"))->RestoreHint, "还原");
    // The maximize button hints "Restore" while the form is maximized.
    f.Frame->SetWindowState(wsMaximized);
    Hover(f, "maxbutton");
    EXPECT_EQ(Object(f.Frame, "maxbutton")->Hint, "还原");
    f.Frame->SkinData()->SetResourceStrData(nullptr);
    rs->Free();
}

TEST_F(SkinFormObjects, AnActivePictureOutOfRangeLeavesTheObjectWithoutActiveLookAndTheEntryAsLoaded)
{
    TbsSkinData* sd = ProbeSkin("[bad]\r\ncommand=cmdefault\r\nskinrectinapicture=1\r\nactivepictureindex=99\r\n"
                                "skinrect=0,0,16,16\r\nactiveskinrect=16,0,32,16\r\nmorphing=1\r\n"
                                "[worse]\r\ncommand=cmdefault\r\nskinrectinapicture=1\r\nactivepictureindex=-5\r\n"
                                "skinrect=0,0,16,16\r\nactiveskinrect=16,0,32,16\r\n",
                                true, {"bad:stdbutton", "worse:stdbutton"});
    TFrameForm f = Make(sd);
    for (const char* name : {"bad", "worse"}) {
        TbsActiveSkinObject* o = Object(f.Frame, name);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->ActivePicture, nullptr);
        EXPECT_TRUE(o->ActiveSkinRect.IsEmpty());
        EXPECT_FALSE(o->Morphing);
        // Drawing it reads nothing outside a picture.
        TBitmap b;
        b.SetSize(40, 40);
        o->Visible = true;
        o->Draw(b.Canvas(), true);
    }
    const int i = sd->GetIndex("bad");
    ASSERT_GE(i, 0);
    EXPECT_EQ(sd->ObjectList->Items(i)->ActiveSkinRect, (TRect{16, 0, 32, 16}));
    // A second frame built from the same skin still finds the entry's rectangle.
    Make(sd);
    EXPECT_EQ(sd->ObjectList->Items(i)->ActiveSkinRect, (TRect{16, 0, 32, 16}));
}

TEST_F(SkinFormObjects, TheHoverMaskIsReadInsideItsBoundsOnly)
{
    TbsSkinData* sd = ProbeSkin("[masked]\r\ncommand=cmdefault\r\nskinrectinapicture=1\r\nactivepictureindex=0\r\n"
                                "activemaskpictureindex=1\r\nskinrect=0,0,16,16\r\n",
                                true, {"masked:stdbutton"});
    TFrameForm f = Make(sd);
    TbsActiveSkinObject* o = Object(f.Frame, "masked");
    EXPECT_TRUE(o->PointInObject(0, 0));
    EXPECT_TRUE(o->PointInObject(7, 15));
    EXPECT_FALSE(o->PointInObject(8, 0));
    for (TPoint p : {TPoint{16, 0}, TPoint{0, 16}, TPoint{-1, 3}, TPoint{3, -1}, TPoint{100000, 100000}})
        EXPECT_FALSE(o->PointInObject(p.X, p.Y)) << p.X << "," << p.Y;
    // Objects without a mask take every point of their rectangle.
    EXPECT_TRUE(Object(f.Frame, "closebutton")->PointInObject(15, 15));
}

TEST_F(SkinFormObjects, HoverTrackingLeavesTheRightAndBottomEdgesOutAndACaptureWins)
{
    TFrameForm f = Make(ProbeSkin());
    TbsSkinForm* s = f.Frame;
    const int close = s->GetIndex("closebutton"), max = s->GetIndex("maxbutton");
    const TRect r = s->Objects(close)->ObjectRect;
    s->TrackActiveObject(r.Right - 1, r.Bottom - 1, true);
    EXPECT_EQ(s->ActiveObject, close);
    s->TrackActiveObject(r.Right, r.Top, true);
    EXPECT_EQ(s->ActiveObject, -1);
    s->TrackActiveObject(r.Left, r.Bottom, true);
    EXPECT_EQ(s->ActiveObject, -1);
    // The close button holds the capture: hovering the maximize button makes nothing active.
    s->TrackActiveObject(r.Left, r.Top, true);
    s->ObjectMouseDown(mbLeft, r.Left, r.Top);
    EXPECT_EQ(s->MouseCaptureObject, close);
    EXPECT_EQ(GetCapture(), f->Handle());
    const TRect m = s->Objects(max)->ObjectRect;
    s->TrackActiveObject(m.Left + 2, m.Top + 2, true);
    EXPECT_EQ(s->ActiveObject, -1);
    EXPECT_FALSE(s->Objects(max)->Active);
    // Released elsewhere: no command, the capture ends.
    s->ObjectMouseUp(mbLeft, -1, -1);
    EXPECT_EQ(s->MouseCaptureObject, -1);
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_TRUE(f->Visible());
}

TEST_F(SkinFormObjects, TheMouseTimerClearsTheHoverWhenThePointerLeavesTheForm)
{
    TFrameForm f = Make(ProbeSkin());
    Hover(f, "closebutton");
    EXPECT_EQ(f.Frame->ActiveObject, f.Frame->GetIndex("closebutton"));
    H().MouseMove(TPoint{900, 700});
    AdvanceTime(60);
    EXPECT_EQ(f.Frame->ActiveObject, -1);
    EXPECT_FALSE(f.Frame->MouseTimer->Enabled());
}

TEST_F(SkinFormObjects, AnimationsAdvanceByTheirIntervalOnTheFramesTimer)
{
    TbsSkinData* sd = ProbeSkin("[anim]\r\ncommand=cmdefault\r\ncountframes=3\r\ntimerinterval=100\r\n"
                                "skinrectinapicture=1\r\nactivepictureindex=0\r\nskinrect=0,0,16,16\r\n"
                                "activeskinrect=0,0,16,16\r\n",
                                true, {"anim:animate"});
    TFrameForm f = Make(sd);
    auto* a = dynamic_cast<TbsSkinAnimateObject*>(Object(f.Frame, "anim"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->TimerInterval, 100);
    a->Start();
    std::vector<int> frames;
    for (int tick = 0; tick < 8; ++tick) {
        AdvanceTime(25);
        frames.push_back(a->Frame());
    }
    // One frame every fourth tick of the 25-ms timer; without Cycle it stops at the last frame.
    EXPECT_EQ(frames, (std::vector<int>{1, 1, 1, 2, 2, 2, 2, 3}));
    EXPECT_FALSE(a->Active);
    AdvanceTime(25);
    EXPECT_FALSE(f.Frame->AnimateTimer->Enabled());
}

TEST_F(SkinFormObjects, LookupsByNameChangeOnlyWhatTheyFind)
{
    TbsSkinData* sd = ProbeSkin("[free]\r\nskinrectinapicture=1\r\nactivepictureindex=0\r\nskinrect=0,0,16,16\r\n",
                                true, {"free:button"});
    TFrameForm f = Make(sd);
    EXPECT_EQ(f.Frame->GetIndex("nosuch"), -1);
    EXPECT_EQ(f.Frame->GetIndex("CloseButton"), -1);   // names are case-sensitive
    auto* menu = new TPopupMenu(f.Form);
    menu->Items()->Add(new TMenuItem(menu));
    f.Frame->LinkMenu("nosuch", menu, true);
    f.Frame->SetEnabled("nosuch", false);
    f.Frame->LinkMenu("free", menu, true);
    auto* b = dynamic_cast<TbsSkinButtonObject*>(Object(f.Frame, "free"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->MenuItem, menu->Items());
    EXPECT_TRUE(b->FPopupUp);
    f.Frame->SetEnabled("free", false);
    EXPECT_FALSE(b->Enabled);
}

// ---------------------------------------------------------------------------------------------------------

TEST_F(SkinFormButtons, LooksFollowHoverPressAndTheWindowState)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    auto at = [&](const char* name) {
        const TRect r = Object(f.Frame, name)->ObjectRect;
        return Pixel(f.Form, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    EXPECT_EQ(at("closebutton"), probe::Normal);
    Hover(f, "closebutton");
    EXPECT_EQ(at("closebutton"), probe::Hot);
    H().MouseDown(mbiLeft, CentreOf(f, "closebutton"));
    Pump();
    EXPECT_EQ(at("closebutton"), probe::Down);
    // Pressed but the mouse taken away: the pressed look goes with the mouse.
    H().MouseMove(ScreenOf(f.Form, 150, 100));
    AdvanceTime(60);
    EXPECT_EQ(at("closebutton"), probe::Normal);
    H().MouseUp(mbiLeft, ScreenOf(f.Form, 150, 100));
    Pump();
    EXPECT_TRUE(f->Visible());
    // Maximized: the maximize button shows its restore look.
    f.Frame->SetWindowState(wsMaximized);
    Pump();
    EXPECT_EQ(at("maxbutton"), probe::RestoreNormal);
    f.Frame->SetWindowState(wsNormal);
    Pump();
    EXPECT_EQ(at("maxbutton"), probe::Normal);
    // A disabled button shows its disabled look.
    f.Frame->SetEnabled("minbutton", false);
    f.Frame->UpDateFormNC();
    EXPECT_EQ(at("minbutton"), probe::Disabled);
}

TEST_F(SkinFormButtons, AClickRunsTheCommandWhenReleasedOverTheButton)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    // Maximize and back.
    for (TWindowState want : {wsMaximized, wsNormal}) {
        Hover(f, "maxbutton");
        H().Click(CentreOf(f, "maxbutton"));
        Pump();
        EXPECT_EQ(f.Frame->WindowState(), want);
        AdvanceTime(600);
    }
    // Roll-up toggles.
    Hover(f, "rollupbutton");
    H().Click(CentreOf(f, "rollupbutton"));
    Pump();
    EXPECT_TRUE(f.Frame->RollUpState());
    EXPECT_EQ(f->Height(), 30);
    AdvanceTime(600);
    // Close hides a form that is not the main one.
    Hover(f, "closebutton");
    H().Click(CentreOf(f, "closebutton"));
    Pump();
    EXPECT_FALSE(f->Visible());
}

// A press on the caption or on an edge moves or sizes the form until its release; that press is then over.
// Whatever frame object now lies under its point (the form moved or grew under it) never sees it: no
// button stays pressed, no menu opens, nothing keeps the mouse, and the next click in the form does only
// what a click there does.
TEST_F(SkinFormButtons, APressThatMovedOrSizedTheFormIsNoClickOnAButton)
{
    enum TDrag { dCaption, dTopEdge, dTopLeftCorner };
    for (TDrag drag : {dCaption, dTopEdge, dTopLeftCorner})
        for (const char* name : {"closebutton", "maxbutton", "minbutton", "sysmenubutton", "rollupbutton"}) {
            TFrameForm f = Make(ProbeSkin(), 300, 200, bsSizeable);
            const TRect r = Object(f.Frame, name)->ObjectRect;
            const TPoint b{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
            // Buttons at the right follow the right edge: a press at the left corner never reaches them.
            if (drag == dTopLeftCorner && b.X > f->Width() / 2) {
                f->Free();
                Pump();
                continue;
            }
            // The press point in window coordinates, and the drag that brings the button under it.
            TPoint at;
            switch (drag) {
            case dCaption: at = {40, 12}; break;
            case dTopEdge: at = {b.X, 1}; break;
            case dTopLeftCorner: at = {3, 1}; break;   // beside the corner the mask cuts away
            }
            const int expectedHit = drag == dCaption ? HTCAPTION : drag == dTopEdge ? HTTOP : HTTOPLEFT;
            ASSERT_EQ(Hit(f.Form, at.X, at.Y), expectedHit) << name;
            const TPoint start = ScreenOf(f.Form, at.X, at.Y);
            const TPoint end{start.X + at.X - b.X, start.Y + at.Y - b.Y};
            H().MouseMove(start);
            H().MouseDown(mbiLeft, start);
            H().MouseMove(end);
            H().MouseUp(mbiLeft, end);
            Pump();
            const std::string what = std::string(name) + " drag " + std::to_string(int(drag));
            // The form moved or grew so that the press point lies on the button now.
            ASSERT_EQ(Object(f.Frame, name)->ObjectRect.Contains(TPoint{start.X - f->Left(), start.Y - f->Top()}),
                      true)
                << what;
            EXPECT_EQ(GetCapture(), HWND(0)) << what;
            EXPECT_EQ(f.Frame->MouseCaptureObject, -1) << what;
            EXPECT_FALSE(f.Frame->SkinMenu->Visible()) << what;
            EXPECT_FALSE(f.Frame->InMenu) << what;
            // The next click, in the client area, changes nothing of the form.
            const TRect before = f->BoundsRect();
            H().Click(ScreenOf(f.Form, f->Width() / 2, f->Height() / 2));
            Pump();
            EXPECT_TRUE(f->Visible()) << what;
            EXPECT_EQ(f.Frame->WindowState(), wsNormal) << what;
            EXPECT_FALSE(f.Frame->RollUpState()) << what;
            EXPECT_EQ(f->BoundsRect(), before) << what;
            f->Free();
            Pump();
            AdvanceTime(600);
        }
}

TEST_F(SkinFormButtons, TheMinimizeButtonOfASecondaryFormShowsTheRestoreLookButTheMainFormsNever)
{
    TbsSkinData* sd = ProbeSkin();
    TForm* main = nullptr;
    Application->CreateForm(main);
    Owned.push_back(main);
    auto* mainFrame = new TbsSkinForm(main);
    mainFrame->SetSkinData(sd);
    main->SetBounds(500, 300, 300, 200);
    main->Show();
    TFrameForm f = Make(sd);
    f.Frame->SetWindowState(wsMinimized);
    auto* min = static_cast<TbsSkinStdButtonObject*>(Object(f.Frame, "minbutton"));
    EXPECT_TRUE(min->RestoreState());
    auto* mainMin = static_cast<TbsSkinStdButtonObject*>(Object(mainFrame, "minbutton"));
    mainFrame->SetWindowState(wsMinimized);
    EXPECT_FALSE(mainMin->RestoreState());
    EXPECT_EQ(mainFrame->WindowState(), wsNormal);
    EXPECT_TRUE(IsIconic(main->Handle()));
}

TEST_F(SkinFormButtons, TheBuiltInLookShowsTheStateOfTheWindow)
{
    TFrameForm f = Make(nullptr, 300, 200, bsSingle, biSystemMenu | biMinimize | biMaximize | biRollUp);
    // Built-in buttons: face clBtnFace, hovered frame $B76B3B with fill $F3D4C1, pressed fill $E4BCA2.
    auto* max = static_cast<TbsSkinStdButtonObject*>(Object(f.Frame, "maxbutton"));
    ASSERT_TRUE(max);
    EXPECT_EQ(max->ObjectRect, (TRect{263, 4, 280, 21}));
    EXPECT_EQ(Pixel(f.Form, 264, 5), 0xD4D0C8u);
    Hover(f, "maxbutton");
    EXPECT_EQ(Pixel(f.Form, 263, 4), 0x3B6BB7u);
    EXPECT_EQ(Pixel(f.Form, 264, 5), 0xC1D4F3u);
    H().MouseDown(mbiLeft, CentreOf(f, "maxbutton"));
    Pump();
    EXPECT_EQ(Pixel(f.Form, 264, 5), 0xA2BCE4u);
    H().MouseUp(mbiLeft, CentreOf(f, "maxbutton"));
    Pump();
    EXPECT_EQ(f.Frame->WindowState(), wsMaximized);
}

TEST_F(SkinFormButtons, AFormFreedByItsOwnCloseButtonLeavesNothingBehind)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    bool freed = false;
    struct TWatch : TComponent {
        bool* Flag;
        TWatch(TComponent* Owner, bool* F) : TComponent(Owner), Flag(F) {}
        ~TWatch() override { *Flag = true; }
    };
    new TWatch(f.Form, &freed);
    f->OnClose = TCloseEvent::FromCallable([](TObject*, TCloseAction& Action) { Action = caFree; });
    Owned.erase(std::find(Owned.begin(), Owned.end(), f.Form));
    const HWND h = f->Handle();
    Hover(f, "closebutton");
    H().Click(CentreOf(f, "closebutton"));
    Pump();
    AdvanceTime(100);
    Pump();
    EXPECT_TRUE(freed);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(SkinFormButtons, AGlowFadesInOverAHoveredButtonThroughTheLayeredBindingsAndGoesWithTheMouse)
{
    // Layered windows answered as available, and every layered update recorded.
    struct TUpdate {
        HWND Wnd;
        TPoint Pos;
        TSize Size;
        int Opacity;
    };
    static std::vector<TUpdate> updates;
    updates.clear();
    bsBindings.LayeredWindowsAvailable = [] { return true; };
    bsBindings.UpdateLayeredWindow = [](HWND w, HDC, const TPoint* pos, const TSize* size, HDC, const TPoint*, COLORREF,
                                        const BLENDFUNCTION* blend, DWORD) -> BOOL {
        updates.push_back(TUpdate{w, pos ? *pos : TPoint{}, size ? *size : TSize{}, blend ? blend->SourceConstantAlpha : -1});
        return TRUE;
    };
    struct TRebind {
        ~TRebind() { BindPlatformServices(); }
    } rebind;

    const std::string face = "command=cmdefault\r\nskinrectinapicture=1\r\nactivepictureindex=0\r\nskinrect=0,0,16,16\r\n"
                             "activeskinrect=16,0,32,16\r\nglowlayerpictureindex=0\r\n";
    TbsSkinData* sd = ProbeSkin("[glow]\r\n" + face +
                                    "glowlayermaskpictureindex=1\r\nglowlayeroffsetx=4\r\nglowlayeroffsety=3\r\n"
                                    "glowlayeralphablendvalue=200\r\n"
                                    "[nomask]\r\n" + face,
                                true, {"glow:stdbutton", "nomask:stdbutton"});
    TFrameForm f = Make(sd, 300, 200, bsSingle, biSystemMenu);
    f.Frame->OnActivateCustomObject =
        TbsActivateCustomObjectEvent::FromCallable([](const std::string&, bool& Visible) { Visible = true; });
    f.Frame->UpdateCaptionButtons();
    f.Frame->UpDateFormNC();
    ASSERT_TRUE(Object(f.Frame, "glow")->Visible);
    ASSERT_TRUE(Object(f.Frame, "nomask")->Visible);

    Hover(f, "glow");
    TbsLayerManager* glow = f.Frame->FLayerManager;
    ASSERT_TRUE(glow->IsVisible);
    ASSERT_TRUE(glow->LayerWindow);
    const TRect r = Object(f.Frame, "glow")->ObjectRect;
    const TPoint at = ScreenOf(f.Form, r.Left - 4, r.Top - 3);
    EXPECT_EQ(glow->LayerWindow->Left(), at.X);
    EXPECT_EQ(glow->LayerWindow->Top(), at.Y);
    AdvanceTime(2000);
    ASSERT_GE(updates.size(), 3u);
    // The picture's size at the offset position, from nothing up to the skin's opacity.
    const HWND layer = glow->LayerWindow->Handle();
    EXPECT_EQ(updates.front().Opacity, 0);
    EXPECT_EQ(updates.back().Opacity, 200);
    for (size_t i = 0; i < updates.size(); ++i) {
        EXPECT_EQ(updates[i].Wnd, layer) << i;
        EXPECT_EQ(updates[i].Pos.X, at.X) << i;
        EXPECT_EQ(updates[i].Pos.Y, at.Y) << i;
        EXPECT_EQ(updates[i].Size.cx, 64) << i;
        EXPECT_EQ(updates[i].Size.cy, 32) << i;
        if (i > 0) {
            EXPECT_GE(updates[i].Opacity, updates[i - 1].Opacity) << i;
        }
    }

    // The mouse goes on to a button whose glow has no mask: the first glow goes and none comes.
    updates.clear();
    Hover(f, "nomask");
    EXPECT_FALSE(glow->IsVisible);
    EXPECT_FALSE(glow->LayerWindow);
    EXPECT_FALSE(IsWindow(layer));
    AdvanceTime(500);
    EXPECT_TRUE(updates.empty());
    EXPECT_FALSE(glow->IsVisible);
}
