// Tabs and pages: run-time pages, selection rules, hiding, keys, wheel, layout.
#include "RibbonTestSupport.h"

#include "bsSkinCtrls.h"

using SkinRibbonTabs = TRibbonFixture;

// Uses a panel on the same form to occupy the first name. Names must be unique within an owner, so
// the pages, which the form owns as well, start at number 2 and go on with 3.
TEST_F(SkinRibbonTabs, RunTimePagesTakeTheFirstFreeNamesAndTheLastAddedIsSelected)
{
    auto* taken = new TbsSkinPanel(Form);
    taken->SetName("bsRibbonPage1");
    TbsRibbonTab* a = R->Tabs()->Add();
    TbsRibbonTab* b = R->Tabs()->Add();
    EXPECT_EQ(a->Page()->Name(), "bsRibbonPage2");
    EXPECT_EQ(a->Page()->Caption(), "bsRibbonPage2");
    EXPECT_EQ(b->Page()->Name(), "bsRibbonPage3");
    // Add selects the new tab, so the index follows the last one added and the earlier page is
    // hidden.
    EXPECT_EQ(R->TabIndex(), 1);
    EXPECT_EQ(R->ActivePage(), b->Page());
    EXPECT_TRUE(b->Page()->Visible());
    EXPECT_FALSE(a->Page()->Visible());
    EXPECT_EQ(a->Page()->Owner(), Form);
    EXPECT_EQ(a->Page()->Parent(), R);
    // The page takes the page bounds whatever it is asked.
    TRect pb;
    // GetPageBounds puts the width into Right and the height into Bottom, so the result is not a
    // normal rectangle. Comparing it with BoundsRect needs Bounds to turn the sizes into edges.
    R->GetPageBounds(pb);
    a->Page()->SetBounds(5, 5, 10, 10);
    EXPECT_EQ(a->Page()->BoundsRect(), Bounds(pb.Left, pb.Top, pb.Right, pb.Bottom));
}

TEST_F(SkinRibbonTabs, HidingTheSelectedTabSelectsTheNextVisibleElseThePriorElseStays)
{
    // The rows in order: the next tab takes over; the last tab falls back to the prior one; with
    // no other visible tab the index stays; a hidden neighbour is skipped, so 1 goes to 3; hiding
    // a tab that is not selected changes nothing.
    struct {
        int Count, Selected, Hidden;
        std::vector<int> AlsoHidden;
        int Expected;
    } cases[] = {{3, 1, 1, {}, 2}, {3, 2, 2, {}, 1}, {3, 0, 0, {1, 2}, 0}, {4, 1, 1, {2}, 3}, {3, 1, 2, {}, 1}};
    for (const auto& c : cases) {
        R->Tabs()->Clear();
        for (int i = 0; i < c.Count; ++i)
            R->Tabs()->Add();
        for (int h : c.AlsoHidden)
            R->Tabs()->GetItem(h)->SetVisible(false);
        // Has to come after the other tabs are hidden. Add leaves the last tab selected, so hiding
        // that one moves the selection by itself.
        R->SetTabIndex(c.Selected);
        R->Tabs()->GetItem(c.Hidden)->SetVisible(false);
        EXPECT_EQ(R->TabIndex(), c.Expected) << c.Count << " tabs, " << c.Selected << " selected, " << c.Hidden << " hidden";
    }
}

TEST_F(SkinRibbonTabs, TabIndexIgnoresIndexesOutsideTheTabsAndIsMinusOneWithoutVisibleTabs)
{
    R->SetTabIndex(0);
    // There are no tabs yet, so even index 0 is outside the range.
    EXPECT_EQ(R->TabIndex(), -1);
    AddTabs({"A", "B"});
    // Two tabs allow 0 and 1 only. The value 2 is the first one past the end, and refused values
    // leave the selection at 1 instead of being clamped.
    for (int v : {-5, 1000000, 2})
        R->SetTabIndex(v);
    EXPECT_EQ(R->TabIndex(), 1);
    // A hidden tab selected in code is shown again.
    R->Tabs()->GetItem(0)->SetVisible(false);
    R->SetTabIndex(0);
    EXPECT_TRUE(R->Tabs()->GetItem(0)->Visible());
    R->Tabs()->GetItem(0)->SetVisible(false);
    R->Tabs()->GetItem(1)->SetVisible(false);
    // Above, one other tab was still visible. Here both are hidden, and the index reads -1 even
    // after tab 1 is asked for.
    R->SetTabIndex(1);
    EXPECT_EQ(R->TabIndex(), -1);
}

TEST_F(SkinRibbonTabs, ChangingEventsComeBeforeThePageSwapAndChangeAfterIt)
{
    AddTabs({"A", "B"});
    TbsRibbonPage* a = R->Tabs()->GetItem(0)->Page();
    // Both handlers read the index and the visibility of page A at the moment of the call. The
    // first still sees index 1 with A hidden, the second already sees index 0 with A shown.
    R->OnChangingPage = TNotifyEvent::FromCallable([&](TObject*) {
        Log.Add("changing:" + std::to_string(R->TabIndex()) + (a->Visible() ? ":shown-a" : ":hidden-a"));
    });
    R->OnChangePage = TNotifyEvent::FromCallable([&](TObject*) {
        Log.Add("change:" + std::to_string(R->TabIndex()) + (a->Visible() ? ":shown-a" : ":hidden-a"));
    });
    R->SetTabIndex(0);
    EXPECT_EQ(Log.Text, "changing:1:hidden-a|change:0:shown-a");
    Log.Clear();
    // Selecting the tab that is already selected must raise neither event.
    R->SetTabIndex(0);
    EXPECT_EQ(Log.Text, "");
}

TEST_F(SkinRibbonTabs, ChangePageHandlerFreeingTheOldPageLeavesItsTabWithoutPage)
{
    AddTabs({"A", "B"});
    TbsRibbonPage* b = R->Tabs()->GetItem(1)->Page();
    // b is cleared after the first call, because the event comes again when the test selects tab 1
    // and the page must not be freed twice.
    R->OnChangePage = TNotifyEvent::FromCallable([&](TObject*) {
        if (b) {
            b->Free();
            b = nullptr;
        }
    });
    R->SetTabIndex(0);
    EXPECT_EQ(R->Tabs()->GetItem(1)->Page(), nullptr);
    EXPECT_EQ(R->Tabs()->GetItem(1)->Caption(), "");
    // Painting, layout and keys go on with the tab that has no page.
    R->Repaint();
    Pump();
    // A tab without a page can still be selected: the index moves, while ActivePage is null.
    R->SetTabIndex(1);
    EXPECT_EQ(R->TabIndex(), 1);
    EXPECT_EQ(R->ActivePage(), nullptr);
}

TEST_F(SkinRibbonTabs, DeleteFreesThePageAndClearLeavesThePages)
{
    AddTabs({"A", "B", "C"});
    // The guard notices when the component is destroyed; the page pointer itself could not be
    // checked after that.
    TComponentGuard a(R->Tabs()->GetItem(0)->Page());
    R->Tabs()->Delete(0);
    EXPECT_FALSE(a.Alive());
    EXPECT_EQ(R->Tabs()->Count(), 2);
    // With the first tab deleted, the former tab B has moved to index 0.
    TbsRibbonPage* b = R->Tabs()->GetItem(0)->Page();
    R->Tabs()->Clear();
    // The page outlives its tab and remains a child of the ribbon, so the repaint below runs with
    // pages that no tab refers to.
    EXPECT_EQ(b->Parent(), R);
    R->Repaint();
    Pump();
}

TEST_F(SkinRibbonTabs, AssignCopiesThePageAndThePageSetterSelectsIt)
{
    AddTabs({"A", "B", "C"});
    R->Tabs()->GetItem(2)->Assign(R->Tabs()->GetItem(0));
    // The page itself is shared, not duplicated: two tabs now refer to one page.
    EXPECT_EQ(R->Tabs()->GetItem(2)->Page(), R->Tabs()->GetItem(0)->Page());
    EXPECT_EQ(R->TabIndex(), 2);
}

// ---- keys and wheel ----

using SkinRibbonKeys = TRibbonFixture;

TEST_F(SkinRibbonKeys, PageKeysArrowsAndLeftFromTheFirstTabToTheButton)
{
    AddTabs({"A", "B", "C", "D"});
    R->Tabs()->GetItem(3)->SetVisible(false);
    R->SetFocus();
    Pump();
    // Each row starts from the index the row before left behind. Page Up goes to the first tab and
    // Page Down to the last visible one, which is 2 because tab 3 is hidden. The arrows move by
    // one, and the second Down stays at 2 instead of wrapping round.
    struct {
        WORD Key;
        int Expected;
    } steps[] = {{VK_PRIOR, 0}, {VK_NEXT, 2}, {VK_LEFT, 1}, {VK_UP, 0}, {VK_RIGHT, 1}, {VK_DOWN, 2}, {VK_DOWN, 2}};
    for (const auto& s : steps) {
        H().Key(s.Key);
        Pump();
        EXPECT_EQ(R->TabIndex(), s.Expected) << "key " << s.Key;
    }
    R->SetTabIndex(0);
    // There is no tab to the left of index 0, so the key moves the focus to the application button
    // and leaves the selection alone.
    H().Key(VK_LEFT);
    Pump();
    EXPECT_TRUE(R->AppButton()->Focused());
    EXPECT_EQ(R->TabIndex(), 0);
}

TEST_F(SkinRibbonKeys, TheWheelSelectsTabsOnlyWhileTheRibbonIsFocused)
{
    AddTabs({"A", "B", "C"});
    R->SetTabIndex(1);
    auto* other = Make<TbsSkinPanel>(Form, Rect(0, 200, 100, 300));
    other->SetTabStop(true);
    // Takes the focus away from the ribbon, so the first wheel turn happens over the tabs but
    // without focus.
    Form->SetActiveControl(nullptr);
    H().Wheel(-120, Scr(R, 100, 10));
    Pump();
    EXPECT_EQ(R->TabIndex(), 1);
    R->SetFocus();
    Pump();
    // -120 is one notch towards the user and selects the next tab; +120 goes back.
    H().Wheel(-120, Scr(R, 100, 10));
    Pump();
    EXPECT_EQ(R->TabIndex(), 2);
    H().Wheel(120, Scr(R, 100, 10));
    Pump();
    EXPECT_EQ(R->TabIndex(), 1);
}

TEST_F(SkinRibbonKeys, AnEmptyRibbonIgnoresKeysWheelAndClicks)
{
    // The keys only reach the ribbon with focus. With no tab to move to, the index must stay at -1
    // and not become 0.
    R->SetFocus();
    Pump();
    for (WORD k : {VK_PRIOR, VK_NEXT, VK_RIGHT, VK_DOWN})
        H().Key(k);
    H().Wheel(-120, Scr(R, 100, 10));
    H().Click(Scr(R, 100, 10));
    Pump();
    EXPECT_EQ(R->TabIndex(), -1);
}

// ---- layout ----

using SkinRibbonLayout = TRibbonFixture;

TEST_F(SkinRibbonLayout, TabsAreCaptionWidthPlus30AndNarrowedInProportionWhenTheyDoNotFit)
{
    // Test font: 7 pixels a narrow character.
    AddTabs({"AAAA", "BBBBBBBBBB", "CC"});
    R->Repaint();
    Pump();
    auto w = [&](int i) { return R->Tabs()->GetItem(i)->ItemRect.Width(); };
    // Four characters of 7 pixels give 28, and the fixed 30 makes 58. The three tabs need 58 + 100
    // + 44 = 202 pixels.
    EXPECT_EQ(w(0), 28 + 30);
    EXPECT_EQ(w(1), 70 + 30);
    EXPECT_EQ(w(2), 14 + 30);
    EXPECT_EQ(R->Tabs()->GetItem(0)->ItemRect.Left, R->LeftOffset());
    EXPECT_EQ(R->Tabs()->GetItem(1)->ItemRect.Left, R->LeftOffset() + 58);
    EXPECT_FALSE(R->ShowDivider());
    // Room 200 - 57 - 5 = 138 for 202 pixels of tabs.
    R->SetAlign(alNone);
    R->SetWidth(200);
    R->Repaint();
    Pump();
    EXPECT_TRUE(R->ShowDivider());
    // Integer division drops the fractions: 39, 68 and 30, so one of the 138 pixels stays unused.
    EXPECT_EQ(w(0), 138 * 58 / 202);
    EXPECT_EQ(w(1), 138 * 100 / 202);
    EXPECT_EQ(w(2), 138 * 44 / 202);
    // Never below 15.
    R->SetWidth(70);
    R->Repaint();
    Pump();
    // The room is 70 - 57 - 5 = 8 pixels, so a proportional share would be nearly nothing and the
    // minimum applies, even though three tabs then take 45.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w(i), 15);
    R->SetWidth(827);
    R->Repaint();
    Pump();
    EXPECT_FALSE(R->ShowDivider());
    // The width is worked out from the caption again, not from the narrowed value, so widening
    // restores the full 100.
    EXPECT_EQ(w(1), 100);
}

TEST_F(SkinRibbonLayout, PageBoundsUnskinnedAndSkinnedAndNoNegativeSizes)
{
    R->SetSkinData(nullptr);
    TRect pb;
    R->GetPageBounds(pb);
    // The last two values are a width and a height, not edges. The area starts two rows below the
    // 24-pixel tab row and leaves three at the bottom, which gives a height of 86.
    EXPECT_EQ(pb, Rect(1, 26, R->Width() - 2, 115 - 24 - 5));
    R->SetSkinData(SD);
    Probe();
    R->GetPageBounds(pb);
    // Tab row 23, frame 3.
    EXPECT_EQ(pb, Rect(3, 26, R->Width() - 6, 115 - 6 - 23));
    // The heights become 0, 0, 10 and 20. The tab row and the frame need 29, so an unchecked
    // subtraction would give a negative height each time.
    for (int w : {0, 1, 30, 60}) {
        R->SetWidth(w);
        R->SetHeight(w / 3);
        AddTabs({"X"});
        R->Repaint();
        Pump();
        R->GetPageBounds(pb);
        EXPECT_GE(pb.Right, 0);
        EXPECT_GE(pb.Bottom, 0);
        EXPECT_GE(R->ActivePage()->Width(), 0);
        EXPECT_GE(R->ActivePage()->Height(), 0);
    }
}

TEST_F(SkinRibbonLayout, AThousandTabsAndAHugeCaptionStayInsideTheRibbon)
{
    // Tabs made by the collection alone have no page (each is 30 wide); one has a page with a long caption.
    for (int i = 0; i < 999; ++i)
        static_cast<TCollection*>(R->Tabs())->Add();
    // This Add is the ribbon's own, which also makes a page and selects the tab; the 999 calls
    // before went through the base class.
    R->Tabs()->Add()->Page()->SetCaption(std::string(100000, 'W'));
    R->Repaint();
    Pump();
    EXPECT_TRUE(R->ShowDivider());
    // Narrowed in proportion, at least 15 pixels each, side by side.
    int x = R->LeftOffset();
    for (int i = 0; i < 1000; ++i) {
        const TRect& r = R->Tabs()->GetItem(i)->ItemRect;
        EXPECT_GE(r.Width(), 15);
        // Each tab has to begin exactly where the one before ended, so there is no gap or overlap
        // along the row.
        EXPECT_EQ(r.Left, x);
        x = r.Right;
    }
    EXPECT_EQ(R->TabIndex(), 999);
}

// ---- properties ----

using SkinRibbonProperties = TRibbonFixture;

TEST_F(SkinRibbonProperties, CreateValuesAndSettersThatRefuseOrClampValues)
{
    EXPECT_EQ(R->Height(), 115);
    EXPECT_EQ(R->Align(), alTop);
    EXPECT_EQ(R->SkinDataName(), "officetab");
    EXPECT_EQ(R->AppButtonWidth(), 54);
    EXPECT_EQ(R->LeftOffset(), 57);
    EXPECT_EQ(R->AppButton()->BoundsRect(), Rect(0, 1, 54, 25));
    EXPECT_EQ(R->AppButton()->SkinDataName(), "officemenubutton");
    EXPECT_EQ(R->AppButton()->SkinData(), SD);
    // The rows run in order, and a refused width keeps the previous one: 34 leaves 54, 35 is the
    // smallest accepted, and -1 leaves 80.
    struct {
        int Set, Width;
    } widths[] = {{34, 54}, {35, 35}, {80, 80}, {-1, 80}};
    for (const auto& w : widths) {
        R->SetAppButtonWidth(w.Set);
        EXPECT_EQ(R->AppButtonWidth(), w.Width) << w.Set;
        EXPECT_EQ(R->AppButton()->Width(), w.Width);
        // The tabs start 3 pixels after the button, so the offset has to follow each accepted
        // width, as 54 gives 57.
        EXPECT_EQ(R->LeftOffset(), w.Width + 3);
    }
    // Unlike the width, a negative image index is not refused but becomes 0, and the button
    // receives the same value.
    R->SetAppButtonImageIndex(-4);
    EXPECT_EQ(R->AppButtonImageIndex(), 0);
    EXPECT_EQ(R->AppButton()->ImageIndex(), 0);
    R->SetAppButtonCaption("File");
    EXPECT_EQ(R->AppButtonCaption(), "File");
}

TEST_F(SkinRibbonProperties, ShowingTheScrollButtonsKeepsTheFocusedControlOfThePage)
{
    AddTabs({"A"});
    TbsRibbonPage* p = R->ActivePage();
    auto* c = new TbsSkinPanel(Form);
    c->SetParent(p);
    c->SetTabStop(true);
    c->SetBounds(0, 0, 100, 40);
    c->SetFocus();
    Pump();
    ASSERT_TRUE(c->Focused());
    // Makes the child 50 pixels wider than the client area while it holds the focus, so the scroll
    // buttons have to appear around a focused control.
    c->SetWidth(p->ClientWidth() + 50);
    p->GetScrollInfo();
    Pump();
    EXPECT_TRUE(p->ButtonsShown());
    EXPECT_TRUE(c->Focused());
    EXPECT_FALSE(p->FMouseIn);
}
