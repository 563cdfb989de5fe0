// FormBuilder: the steps the program's form builders share. A builder creates a form's components in the
// order a stored form lists them, places its controls and records each skinned part's reference to its
// skin data by name, resolved when the loading scope ends. The skin data is the builder's: the main
// window's own "bsSkinData1", or, for a dialog, the same one named across forms, "Form1.bsSkinData1".
//
// A dialog is a fixed single-border form with its own skin frame. Its window is made when it is first
// shown: the skin frame then takes its borders from the window, and the dialog sets its client area again.
#pragma once

#include "Forms.h"

class TBitmap;
class TImage;
class TbsSkinButton;
class TbsSkinData;
class TbsSkinForm;
class TbsSkinPageControl;
class TbsSkinPanel;
class TbsSkinTabSheet;
class TbsSkinTextLabel;

// Where a dialog opens: centred on the main window, without border icons of its own; or centred on the
// desktop by its skin frame, the form keeping its own border icons.
enum TDialogPlacement { dpMainFormCenter, dpDesktopCenter };

class TFormBuilder {
public:
    TFormBuilder(TForm* Form, TLoadingScope& Scope, const char* SkinData)
        : FForm(Form), FScope(Scope), FSkinData(SkinData)
    {
    }

    TLoadingScope& Scope() { return FScope; }

    template <class T>
    T* Component(const char* Name)
    {
        T* c = new T(FForm);
        c->SetName(Name);
        return c;
    }
    template <class T>
    T* Control(TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height)
    {
        T* c = Component<T>(Name);
        c->SetParent(Parent);
        c->SetBounds(Left, Top, Width, Height);
        return c;
    }
    // A control drawn from an entry of the builder's skin data, or of the one named by SkinData.
    template <class T>
    T* Skinned(T* Control, const char* Entry, const char* SkinData = nullptr)
    {
        Control->SetSkinDataName(Entry);
        FScope.Ref(
            Control, [Control](TComponent* c) { SetSkinDataOf(Control, c); }, SkinData ? SkinData : FSkinData);
        return Control;
    }

    // A skinned button with its caption.
    TbsSkinButton* Button(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width,
                          int Height, const char* Entry = "resizebutton");
    // A dialog's button on the form itself, 25 pixels high, taking the focus when clicked.
    TbsSkinButton* DialogButton(const char* Name, const char* Caption, int Left, int Top, int Width, const char* Entry);
    // An image of the size of Bitmap showing it; the builder frees Bitmap.
    TImage* Picture(TWinControl* Parent, const char* Name, TBitmap* Bitmap, int Left, int Top);
    // A text label of 80 x 13 in the label look.
    TbsSkinTextLabel* TextLabel(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top);
    // A panel in the group-box look with its caption on the frame.
    TbsSkinPanel* GroupPanel(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width,
                             int Height);
    // A page of Pages.
    TbsSkinTabSheet* Sheet(TbsSkinPageControl* Pages, const char* Name, const char* Caption);

    // A dialog's own properties and its skin frame (no caption buttons of its own).
    TbsSkinForm* Frame(const char* Name, const char* Caption, int ClientWidth, int ClientHeight, int FontHeight = -11,
                       TDialogPlacement Placement = dpMainFormCenter);

private:
    template <class T>
    static void SetSkinDataOf(T* Control, TComponent* Data)
    {
        if (auto* sd = AsSkinData(Data))
            Control->SetSkinData(sd);
    }
    static TbsSkinData* AsSkinData(TComponent* Component);

    TForm* FForm;
    TLoadingScope& FScope;
    const char* FSkinData;
};
