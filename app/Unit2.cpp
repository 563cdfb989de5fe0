// Unit2: the About box and its builder.
#include "Unit2.h"

#include <memory>

#include "AppArt.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinExCtrls.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) { BuildForm2(this); }

TForm2::~TForm2()
{
    if (Form2 == this) Form2 = nullptr;
}

void TForm2::CreateHandle()
{
    TForm::CreateHandle();
    if (FClientSizeKept) return;
    FClientSizeKept = true;
    SetClientSize(368, 238);
}

void TForm2::bsSkinButton1Click(TObject*) { Close(); }

void BuildForm2(TForm2* Form)
{
    TLoadingScope scope(Form);
    Form->SetName("Form2");
    Form->SetBorderStyle(bsSingle);
    Form->SetCaption("关于");
    Form->SetClientWidth(368);
    Form->SetClientHeight(238);
    Form->Font()->SetName("Tahoma");
    Form->Font()->SetHeight(-12);


    auto* frame = new TbsSkinForm(Form);
    frame->SetName("bsSkinForm1");
    frame->SetBorderIcons(0);
    frame->SetPositionInMonitor(bspDesktopCenter);
    scope.Ref(frame, &TbsSkinForm::SetSkinData, "Form1.bsSkinData1");
    scope.Ref(frame, &TbsSkinForm::SetMenusSkinData, "Form1.bsSkinData1");
    Form->bsSkinForm1 = frame;

    auto skinned = [&](auto* control, const char* entry) {
        control->SetSkinDataName(entry);
        scope.Ref(control, [control](TComponent* c) {
            if (auto* sd = dynamic_cast<TbsSkinData*>(c)) control->SetSkinData(sd);
        }, "Form1.bsSkinData1");
        return control;
    };
    auto place = [&](TControl* c, const char* name, int left, int top, int width, int height) {
        c->SetName(name);
        c->SetParent(Form);
        c->SetBounds(left, top, width, height);
    };

    Form->Image1 = new TImage(Form);
    place(Form->Image1, "Image1", 16, 16, 96, 96);
    std::unique_ptr<TBitmap> logo(MakeLogoPicture(96, 96));
    Form->Image1->Picture()->Assign(logo.get());

    auto label = [&](const char* name, const char* caption, int top) {
        auto* l = new TbsSkinStdLabel(Form);
        place(l, name, 128, top, 224, 16);
        skinned(l, "stdlabel");
        l->SetCaption(caption);
        return l;
    };
    Form->bsSkinStdLabel1 = label("bsSkinStdLabel1", "澜岳rOde格式视频转换器", 20);
    Form->bsSkinStdLabel2 = label("bsSkinStdLabel2", "Ver:1.00.102", 44);
    Form->bsSkinStdLabel3 = label("bsSkinStdLabel3", "了解更多请访问：", 76);
    Form->bsSkinStdLabel4 = label("bsSkinStdLabel4", "联系邮箱：", 128);

    auto link = [&](const char* name, const std::string& caption, const std::string& url, int top) {
        auto* l = new TbsSkinLinkLabel(Form);
        place(l, name, 128, top, 224, 18);
        skinned(l, "stdlabel");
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
    Form->bsSkinLinkLabel2 = link("bsSkinLinkLabel2", SupportMailAddress, std::string("mailto:") + SupportMailAddress, 150);

    Form->bsSkinButton1 = new TbsSkinButton(Form);
    place(Form->bsSkinButton1, "bsSkinButton1", 146, 196, 75, 25);
    skinned(Form->bsSkinButton1, "resizebutton");
    Form->bsSkinButton1->SetCaption("确定");
    Form->bsSkinButton1->SetCanFocused(true);
    Form->bsSkinButton1->SetDefault(true);
    Form->bsSkinButton1->SetCancel(true);
    Form->bsSkinButton1->OnClick = TNotifyEvent(Form, &TForm2::bsSkinButton1Click);
    scope.End();
}
