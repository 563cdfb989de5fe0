// Unit2: the About box and its builder.
#include "Unit2.h"

#include <memory>

#include "AppArt.h"
#include "ExtCtrls.h"
#include "FormBuilder.h"
#include "Graphics.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinExCtrls.h"

// Builds the About box and keeps its window at the designed size. The constructor hands the new
// form to BuildForm2, which fills it with fixed texts, a site link, a mail link and one button
// that closes it. When the window is first made, CreateHandle sets the client area once.
TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) { BuildForm2(this); }

TForm2::~TForm2()
{
    // Clears the global only when it names this very form, so destroying another instance leaves
    // it intact.
    if (Form2 == this) Form2 = nullptr;
}

void TForm2::CreateHandle()
{
    TForm::CreateHandle();
    if (FClientSizeKept) return;
    // Set before the resize, so a CreateHandle call made from within it would return above.
    FClientSizeKept = true;
    // The same numbers as in BuildForm2's Frame call; change both together.
    SetClientSize(368, 238);
}

void TForm2::bsSkinButton1Click(TObject*) { Close(); }

void BuildForm2(TForm2* Form)
{
    TLoadingScope scope(Form);
    TFormBuilder d(Form, scope, "Form1.bsSkinData1");
    Form->bsSkinForm1 = d.Frame("Form2", "关于", 368, 238, -12, dpDesktopCenter);
    Form->Image1 = d.Picture(Form, "Image1", MakeLogoPicture(96, 96), 16, 16);

    auto label = [&](const char* name, const char* caption, int top) {
        auto* l = d.Skinned(d.Control<TbsSkinStdLabel>(Form, name, 128, top, 224, 16), "stdlabel");
        l->SetCaption(caption);
        return l;
    };
    Form->bsSkinStdLabel1 = label("bsSkinStdLabel1", "澜岳rOde格式视频转换器", 20);
    Form->bsSkinStdLabel2 = label("bsSkinStdLabel2", "Ver:1.00.102", 44);
    Form->bsSkinStdLabel3 = label("bsSkinStdLabel3", "了解更多请访问：", 76);
    Form->bsSkinStdLabel4 = label("bsSkinStdLabel4", "联系邮箱：", 128);

    auto link = [&](const char* name, const std::string& caption, const std::string& url, int top) {
        auto* l = d.Skinned(d.Control<TbsSkinLinkLabel>(Form, name, 128, top, 224, 18), "stdlabel");
        l->SetAlignment(taCenter);
        l->SetCaption(caption);
        l->SetURL(url);
        l->SetUseUnderLine(true);
        l->SetGlowEffect(true);
        l->SetDefaultActiveFontColor(clBlue);
        l->SetCursor(crHandPoint);
        return l;
    };
    Form->bsSkinLinkLabel1 = link("bsSkinLinkLabel1", ProductSiteUrl, ProductSiteUrl, 98);
    // Shows the bare address but links to it with the mailto scheme in front, which selects the
    // mail program.
    Form->bsSkinLinkLabel2 =
        link("bsSkinLinkLabel2", SupportMailAddress, std::string("mailto:") + SupportMailAddress, 150);

    Form->bsSkinButton1 = d.DialogButton("bsSkinButton1", "确定", 146, 196, 75, "resizebutton");
    Form->bsSkinButton1->SetDefault(true);
    Form->bsSkinButton1->SetCancel(true);
    Form->bsSkinButton1->OnClick = TNotifyEvent(Form, &TForm2::bsSkinButton1Click);
    scope.End();
}
