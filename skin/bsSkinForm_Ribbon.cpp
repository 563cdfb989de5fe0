// The frame's ribbon paths: the link to the ribbon, the application menu's caption part in the top strip,
// the menu key, the Alt accelerators of the tabs and the application button's popup menu short-cuts, and
// the MDI child buttons of an MDI main form.
#include "bsSkinForm.h"
#include "bsSkinMenus.h"
#include "bsribbon.h"

void TbsSkinForm::SetSkinRibbon(TbsRibbon* Value)
{
    if (FSkinRibbon == Value)
        return;
    if (FSkinRibbon) {
        FSkinRibbon->RemoveFreeNotification(this);
        if (FSkinRibbon->BSF() == this)
            FSkinRibbon->SetBSF(nullptr);
    }
    FSkinRibbon = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->SetBSF(this);
    }
}

bool TbsSkinForm::CanDrawAppMenuCaption()
{
    if (!FSkinRibbon || IsLayeredBordersActive())
        return false;
    TbsAppMenu* m = FSkinRibbon->AppMenu();
    if (!m || !m->Visible())
        return false;
    // The menu's entry is looked up again: the one of its last paint may be gone with a skin change.
    m->GetSkinData();
    return m->CanDrawAppMenuCaption();
}

int TbsSkinForm::GetAppMenuCaptionOffset()
{
    TbsAppMenu* m = FSkinRibbon ? FSkinRibbon->AppMenu() : nullptr;
    return m ? m->GetAppMenuCaptionOffset() : 0;
}

void TbsSkinForm::DrawAppMenuCaption(TBitmap& TopStrip)
{
    if (TopStrip.Empty() || !CanDrawAppMenuCaption())
        return;
    TbsAppMenu* m = FSkinRibbon->AppMenu();
    m->DrawAppMenuCaption(TopStrip.Canvas(), Rect(0, 0, m->ItemWidth(), TopStrip.Height()));
}

void TbsSkinForm::RibbonKeyMenu()
{
    TComponentGuard ribbon(FSkinRibbon);
    if (FSkinRibbon->AppMenuVisible())
        FSkinRibbon->HideAppMenu(nullptr);
    if (ribbon.Alive() && FSkinRibbon && FSkinRibbon->CanFocus())
        FSkinRibbon->SetFocus();
}

void TbsSkinForm::RibbonShortCut(TWMKey& Msg, bool& Handled)
{
    if (TbsSkinPopupMenu* pm = FSkinRibbon->AppButtonPopupMenu(); pm && !FInShortCut && Msg.CharCode != 0)
        if (pm->IsShortCut(Msg)) {
            Handled = true;
            return;
        }
    TbsRibbonTabs* tabs = FSkinRibbon->Tabs();
    if (tabs->Count() == 0 || FInShortCut || Msg.CharCode == 0 || GetKeyState(VK_MENU) >= 0)
        return;
    for (int i = 0; i < tabs->Count(); ++i) {
        TbsRibbonTab* t = tabs->GetItem(i);
        // A tab without page has no accelerator.
        if (t->Page() && IsAccel(char32_t(Msg.CharCode), t->Page()->Caption())) {
            FSkinRibbon->SetActivePage(t->Page());
            Handled = true;
            return;
        }
    }
}

void TbsSkinForm::MDIMaximizeAll()
{
    FMDIChildMaximized = true;
    UpDateFormNC();
    if (FSkinRibbon)
        FSkinRibbon->MDIChildMaximize();
}

void TbsSkinForm::MDIChildRestored()
{
    if (!GetMaximizedMDIChildSkinForm())
        FMDIChildMaximized = false;
    UpDateFormNC();
    if (FSkinRibbon)
        FSkinRibbon->MDIChildRestore();
}
