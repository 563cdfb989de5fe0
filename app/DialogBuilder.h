// DialogBuilder: what the builders of the program's dialogs share. A dialog is a fixed single-border form
// centred on the main window, with its own skin frame; its skinned parts draw from the main window's first
// skin data, named across forms as "Form1.bsSkinData1". Its window is made when it is first shown: the skin
// frame then takes its borders from the window, and the dialog sets its client area again.
#pragma once

#include "Forms.h"

class TbsSkinForm;
class TbsSkinData;

class TDialogBuilder {
public:
    TDialogBuilder(TForm* Form, TLoadingScope& Scope) : FForm(Form), FScope(Scope) {}

    // The form's own properties and its skin frame (no caption buttons of its own).
    TbsSkinForm* Frame(const char* Name, const char* Caption, int ClientWidth, int ClientHeight);

    template <class T>
    T* Control(TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height)
    {
        T* c = new T(FForm);
        c->SetName(Name);
        c->SetParent(Parent);
        c->SetBounds(Left, Top, Width, Height);
        return c;
    }
    // A control drawn from an entry of the main window's skin data.
    template <class T>
    T* Skinned(T* Control, const char* Entry)
    {
        Control->SetSkinDataName(Entry);
        FScope.Ref(Control, [Control](TComponent* c) { SetSkinDataOf(Control, c); }, "Form1.bsSkinData1");
        return Control;
    }

private:
    template <class T>
    static void SetSkinDataOf(T* Control, TComponent* Data)
    {
        if (auto* sd = AsSkinData(Data)) Control->SetSkinData(sd);
    }
    static TbsSkinData* AsSkinData(TComponent* Component);

    TForm* FForm;
    TLoadingScope& FScope;
};
