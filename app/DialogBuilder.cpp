// DialogBuilder: the dialog builders' shared steps.
#include "DialogBuilder.h"

#include "bsSkinData.h"
#include "bsSkinForm.h"

// Sets up the form as a fixed dialog, then gives it a skin frame that the form owns. The frame's
// skin data is handed to FScope by name, not as a pointer.
TbsSkinForm* TDialogBuilder::Frame(const char* Name, const char* Caption, int ClientWidth, int ClientHeight)
{
    FForm->SetName(Name);
    FForm->SetBorderStyle(bsSingle);
    FForm->SetBorderIcons(0);
    FForm->SetPosition(poMainFormCenter);
    FForm->SetCaption(Caption);
    FForm->SetClientWidth(ClientWidth);
    FForm->SetClientHeight(ClientHeight);
    FForm->Font()->SetName("Tahoma");
    FForm->Font()->SetHeight(-11);

    auto* frame = new TbsSkinForm(FForm);
    frame->SetName("bsSkinForm1");
    frame->SetBorderIcons(0);
    FScope.Ref(frame, &TbsSkinForm::SetSkinData, "Form1.bsSkinData1");
    FScope.Ref(frame, &TbsSkinForm::SetMenusSkinData, "Form1.bsSkinData1");
    return frame;
}

// The cast needs the complete type, which the header only forward-declares. A component of another
// type gives null, and SetSkinDataOf then leaves the control's skin data alone.
TbsSkinData* TDialogBuilder::AsSkinData(TComponent* Component) { return dynamic_cast<TbsSkinData*>(Component); }
