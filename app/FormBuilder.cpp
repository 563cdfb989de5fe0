// FormBuilder: the form builders' shared steps.
#include "FormBuilder.h"

#include <memory>

#include "ExtCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"
#include "bsSkinTabs.h"

// Builds a form's skin frame and its common controls. The control helpers create a named part, tie
// it to a skin entry where it has one, then set its text; DialogButton goes through Button, with
// the form as parent and a height of 25. Frame prepares the form first, then its skin frame, whose
// skin data FScope gets by name.
TbsSkinButton* TFormBuilder::Button(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top,
                                    int Width, int Height, const char* Entry)
{
    auto* b = Skinned(Control<TbsSkinButton>(Parent, Name, Left, Top, Width, Height), Entry);
    b->SetCaption(Caption);
    return b;
}

TbsSkinButton* TFormBuilder::DialogButton(const char* Name, const char* Caption, int Left, int Top, int Width,
                                          const char* Entry)
{
    auto* b = Button(FForm, Name, Caption, Left, Top, Width, 25, Entry);
    b->SetCanFocused(true);
    return b;
}

TImage* TFormBuilder::Picture(TWinControl* Parent, const char* Name, TBitmap* Bitmap, int Left, int Top)
{
    // Takes ownership of Bitmap, so it is freed on return and also if making the control throws.
    // The caller must not use or delete it afterwards.
    std::unique_ptr<TBitmap> owned(Bitmap);
    auto* image = Control<TImage>(Parent, Name, Left, Top, Bitmap->Width(), Bitmap->Height());
    image->Picture()->Assign(owned.get());
    return image;
}

TbsSkinTextLabel* TFormBuilder::TextLabel(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top)
{
    auto* l = Skinned(Control<TbsSkinTextLabel>(Parent, Name, Left, Top, 80, 13), "stdlabel");
    // The caption is set as the whole text of Lines, so line breaks in it give separate lines.
    l->Lines()->SetText(Caption);
    return l;
}

TbsSkinPanel* TFormBuilder::GroupPanel(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top,
                                       int Width, int Height)
{
    auto* p = Skinned(Control<TbsSkinPanel>(Parent, Name, Left, Top, Width, Height), "groupbox");
    p->SetCaptionMode(true);
    p->SetCaption(Caption);
    return p;
}

TbsSkinTabSheet* TFormBuilder::Sheet(TbsSkinPageControl* Pages, const char* Name, const char* Caption)
{
    auto* s = Component<TbsSkinTabSheet>(Name);
    // The sheet gets no parent or bounds here; it is attached through its page control.
    s->SetPageControl(Pages);
    s->SetCaption(Caption);
    return s;
}

TbsSkinForm* TFormBuilder::Frame(const char* Name, const char* Caption, int ClientWidth, int ClientHeight,
                                 int FontHeight, TDialogPlacement Placement)
{
    FForm->SetName(Name);
    FForm->SetBorderStyle(bsSingle);
    // Only this placement changes the form's own border icons and position; otherwise both stay as
    // they were.
    if (Placement == dpMainFormCenter) {
        FForm->SetBorderIcons(0);
        FForm->SetPosition(poMainFormCenter);
    }
    FForm->SetCaption(Caption);
    FForm->SetClientWidth(ClientWidth);
    FForm->SetClientHeight(ClientHeight);
    FForm->Font()->SetName("Tahoma");
    FForm->Font()->SetHeight(FontHeight);

    auto* frame = Component<TbsSkinForm>("bsSkinForm1");
    frame->SetBorderIcons(0);
    // Centring on the desktop is left to the skin frame, not to the form's position.
    if (Placement == dpDesktopCenter)
        frame->SetPositionInMonitor(bspDesktopCenter);
    FScope.Ref(frame, &TbsSkinForm::SetSkinData, FSkinData);
    FScope.Ref(frame, &TbsSkinForm::SetMenusSkinData, FSkinData);
    return frame;
}

// Gives null for a component of another type, so the result needs a check before use.
TbsSkinData* TFormBuilder::AsSkinData(TComponent* Component) { return dynamic_cast<TbsSkinData*>(Component); }
