// The combo box's edit style: the inner edit made once, typing looked up in the list and completed after a
// pause, the keys and the wheel routed through the combo, the focus and tab stop handed to the edit, and
// the edit's colours following hover, focus and enabling.
#include "BoxCtlTestSupport.h"

namespace {

class SkinComboEdit : public TBoxFixture {
protected:
    // An edit-style combo with the items, focused in its edit, the clock past the first completion pause.
    TLoggingCombo* MakeEditCombo(std::initializer_list<const char*> Items, TbsSkinData* Skin = nullptr)
    {
        TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30), 0, Skin);
        for (const char* s : Items)
            c->Items()->Add(s);
        c->SetStyle(bscbEditStyle);
        Pump();
        c->Edit()->SetFocus();
        Pump();
        Advance(1000);
        TakeLog();
        return c;
    }
    std::string Selected(TLoggingCombo* c) const
    {
        TbsCustomEdit* e = c->Edit();
        return e->Text().substr(size_t(e->SelStart()), size_t(e->SelLength()));
    }
};

TEST_F(SkinComboEdit, TypingCompletesFromTheFirstMatchAfterAPause)
{
    TLoggingCombo* c = MakeEditCombo({"Xyz", "Abc", "Bcd"});
    Key('A');
    EXPECT_EQ(c->Edit()->Text(), "Abc");
    EXPECT_EQ(Selected(c), "bc");
    EXPECT_EQ(c->ItemIndex(), 1);
    // The typed "a" fires OnChange and Change; the completion OnChange, OnClick and Change.
    EXPECT_EQ(TakeLog(), "OnChange|Change|OnChange|OnClick|Change");
    Advance(300);
    Key('B');
    EXPECT_EQ(c->Edit()->Text(), "Abc");
    EXPECT_EQ(Selected(c), "c");
    EXPECT_EQ(TakeLog(), "OnChange|Change|OnChange|OnClick|Change");
    // Within 200 ms of the last completion the typed text stands.
    Advance(100);
    Key(VK_BACK);
    Key(VK_BACK);
    Key('B');
    EXPECT_EQ(c->Edit()->Text(), "Ab");
    EXPECT_EQ(Selected(c), "");
    // No item starts with the text: the list keeps its selection and the text stands.
    Advance(300);
    Key('Q');
    EXPECT_EQ(c->Text(), "Abq");
    EXPECT_EQ(c->ItemIndex(), 1);
}

TEST_F(SkinComboEdit, WithoutAutoCompleteTheListOnlyScrollsToTheMatch)
{
    TLoggingCombo* c = MakeEditCombo({});
    for (int i = 0; i < 40; ++i)
        c->Items()->Add("Item " + std::to_string(i));
    c->Items()->Add("Zulu");
    c->SetAutoComplete(false);
    Key('Z');
    EXPECT_EQ(c->Edit()->Text(), "z");
    EXPECT_EQ(c->ItemIndex(), -1);
    EXPECT_GT(c->FListBox->TopIndex(), 0);
}

TEST_F(SkinComboEdit, ArrowKeysAndTheWheelStepThroughTheItems)
{
    TLoggingCombo* c = MakeEditCombo({"Alpha", "Bravo", "Charlie"});
    c->SetItemIndex(1);
    TakeLog();
    struct {
        WORD Key;
        int Index;
        const char* Text;
        const char* Log;
    } steps[] = {
        {VK_DOWN, 2, "Charlie", "OnChange|OnClick"},
        {VK_DOWN, 2, "Charlie", ""},
        {VK_UP, 1, "Bravo", "OnChange|OnClick"},
        {VK_UP, 0, "Alpha", "OnChange|OnClick"},
        {VK_UP, 0, "Alpha", ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Text);
        Key(s.Key);
        EXPECT_EQ(c->ItemIndex(), s.Index);
        EXPECT_EQ(c->Edit()->Text(), s.Text);
        EXPECT_EQ(Selected(c), s.Text);
        EXPECT_EQ(TakeLog(), s.Log);
    }
    // The wheel over the edit steps the same way; the combo's own wheel does nothing.
    H().Wheel(-120, Screen(c->Edit(), 5, 5));
    Pump();
    EXPECT_EQ(c->Edit()->Text(), "Bravo");
    SendMessage(c->Handle(), WM_MOUSEWHEEL, WPARAM(uint32_t(-120) << 16), 0);
    EXPECT_EQ(c->ItemIndex(), 1);
}

TEST_F(SkinComboEdit, AnItemsTextShownInTheEditIsNoTyping)
{
    // "Ab" is also the start of the item before it: showing it must not select that one.
    TLoggingCombo* c = MakeEditCombo({"Abc", "Ab", "Xyz"});
    c->SetItemIndex(0);
    Key(VK_DOWN);
    EXPECT_EQ(c->Edit()->Text(), "Ab");
    EXPECT_EQ(c->ItemIndex(), 1);
    c->SetItemIndex(1);
    EXPECT_EQ(c->ItemIndex(), 1);
    Key(VK_DOWN);
    EXPECT_EQ(c->ItemIndex(), 2);
}

TEST_F(SkinComboEdit, TheOpenListTakesEnterEscapeAndPageKeysFromTheEdit)
{
    TLoggingCombo* c = MakeEditCombo({});
    FillCombo(c, 6);
    c->SetDropDownCount(3);
    c->SetItemIndex(0);
    c->DropDown();
    Pump();
    EXPECT_TRUE(c->Edit()->Focused());
    Key(VK_NEXT);
    EXPECT_EQ(c->FListBox->ItemIndex(), 2);
    Key(VK_NEXT);
    EXPECT_EQ(c->FListBox->ItemIndex(), 4);
    Key(VK_PRIOR);
    EXPECT_EQ(c->FListBox->ItemIndex(), 0);
    Key(VK_NEXT);
    TakeLog();
    Key(VK_RETURN);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->Edit()->Text(), "Charlie");
    EXPECT_EQ(Selected(c), "Charlie");
    EXPECT_EQ(TakeLog(), "OnChange|OnClick|Change|OnCloseUp");
    c->DropDown();
    Pump();
    Key(VK_NEXT);
    Key(VK_ESCAPE);
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(c->Edit()->Text(), "Charlie");
    EXPECT_EQ(c->ItemIndex(), 2);
}

TEST_F(SkinComboEdit, TheStyleMakesOneEditThatTakesFocusAndTabStop)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    c->SetItemIndex(3);
    c->SetFocus();
    Pump();
    ASSERT_TRUE(c->Focused());
    c->SetStyle(bscbEditStyle);
    Pump();
    TbsCustomEdit* e = c->Edit();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Focused());
    EXPECT_FALSE(c->TabStop());
    EXPECT_TRUE(e->TabStop());
    EXPECT_EQ(e->Text(), "Delta");
    // Inside the item rectangle, as high as its font.
    EXPECT_EQ(e->Left(), c->CBItem.R.Left);
    EXPECT_EQ(e->Width(), GetRectWidth(c->CBItem.R));
    // Applying the style again keeps the edit; toggling makes one edit at a time.
    c->SetStyle(bscbEditStyle);
    EXPECT_EQ(c->Edit(), e);
    for (int i = 0; i < 100; ++i)
        c->SetStyle(i % 2 ? bscbEditStyle : bscbFixedStyle);
    int edits = 0;
    for (int i = 0; i < c->ComponentCount(); ++i)
        edits += dynamic_cast<TbsCustomEdit*>(c->Components(i)) != nullptr;
    EXPECT_EQ(edits, 1);
    c->SetStyle(bscbFixedStyle);
    EXPECT_EQ(c->Edit(), nullptr);
    EXPECT_EQ(c->SelStart(), 0);
    // Text set by code shows in the edit.
    c->SetStyle(bscbEditStyle);
    c->SetItemIndex(5);
    EXPECT_EQ(c->Edit()->Text(), "Foxtrot");
    c->SetText("free text");
    EXPECT_EQ(c->Edit()->Text(), "free text");
}

TEST_F(SkinComboEdit, TheEditsColoursFollowHoverFocusAndEnabling)
{
    TLoggingCombo* c = MakeEditCombo({"Alpha", "Bravo"}, Probe->SD);
    TbsCustomEdit* e = c->Edit();
    const TColor normal = probe::Color(probe::ComboFont), active = probe::Color(probe::ComboActiveFont);
    EXPECT_EQ(ColorToRGB(e->Font()->Color()), ColorToRGB(active));
    Form->SetFocus();
    Pump();
    EXPECT_EQ(ColorToRGB(e->Font()->Color()), ColorToRGB(normal));
    // Over the drop button (the edit covers the item).
    MoveTo(c, 110, 10);
    EXPECT_EQ(ColorToRGB(e->Font()->Color()), ColorToRGB(active));
    MoveTo(c, 300, 200);
    EXPECT_EQ(ColorToRGB(e->Font()->Color()), ColorToRGB(normal));
    c->SetEnabled(false);
    EXPECT_EQ(ColorToRGB(e->Font()->Color()), ColorToRGB(c->GetDisabledFontColor()));
    c->SetEnabled(true);
    EXPECT_EQ(ColorToRGB(e->Font()->Color()), ColorToRGB(normal));
}

TEST_F(SkinComboEdit, WithAnEastAsianCharsetOnlyAReleaseAfterTypingClearsTheTail)
{
    TLoggingCombo* c = MakeEditCombo({"Xyz", "Abc"});
    c->DefaultFont()->SetCharset(GB2312_CHARSET);
    Key('A');
    EXPECT_EQ(Selected(c), "bc");
    // Shift alone and a copy short-cut type nothing: the completion tail stays.
    Key(VK_SHIFT);
    Key('C', false, true);
    EXPECT_EQ(c->Edit()->Text(), "Abc");
    EXPECT_EQ(Selected(c), "bc");
    Advance(300);
    Key('B');
    EXPECT_EQ(c->Edit()->Text(), "Abc");
    EXPECT_EQ(Selected(c), "c");
    // Delete and Backspace go their own way.
    Key(VK_DELETE);
    EXPECT_EQ(c->Edit()->Text(), "Ab");
}

TEST_F(SkinComboEdit, HandlersMayFreeTheComboWhileItCompletes)
{
    TLoggingCombo* c = MakeEditCombo({"Abc"});
    // The handler lives in the combo: what it needs is copied out before the combo goes.
    TLoggingCombo** slot = &c;
    c->OnClick = TNotifyEvent::FromCallable([slot](TObject*) {
        TLoggingCombo** s = slot;
        TLoggingCombo* combo = *s;
        *s = nullptr;
        combo->Free();
    });
    Key('A');
    EXPECT_EQ(c, nullptr);
}

}   // namespace
