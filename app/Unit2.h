// Unit2: the About box.
#pragma once

#include "Forms.h"

class TImage;
class TbsSkinButton;
class TbsSkinForm;
class TbsSkinLinkLabel;
class TbsSkinStdLabel;

// The product's web presence, opened through the desktop's browser and mail program.
inline constexpr const char* ProductSiteUrl = "https://www.lanyue-video.example/";
inline constexpr const char* SupportMailAddress = "support@lanyue-video.example";

class TForm2 : public TForm {
    DECLARE_CLASS(TForm2, TForm)

public:
    explicit TForm2(TComponent* AOwner);
    ~TForm2() override;

    TbsSkinForm* bsSkinForm1 = nullptr;
    TImage* Image1 = nullptr;
    TbsSkinStdLabel* bsSkinStdLabel1 = nullptr;  // the program title
    TbsSkinStdLabel* bsSkinStdLabel2 = nullptr;  // "Ver:1.00.102"
    TbsSkinStdLabel* bsSkinStdLabel3 = nullptr;  // "了解更多请访问："
    TbsSkinLinkLabel* bsSkinLinkLabel1 = nullptr;
    TbsSkinStdLabel* bsSkinStdLabel4 = nullptr;  // "联系邮箱："
    TbsSkinLinkLabel* bsSkinLinkLabel2 = nullptr;
    TbsSkinButton* bsSkinButton1 = nullptr;  // "确定"

    void bsSkinButton1Click(TObject* Sender);

protected:
    // The window is made when the box is first shown or its handle first asked for, not while it is built:
    // the skin frame then takes its borders from it and the client area is set again to its designed size.
    void CreateHandle() override;

private:
    friend void BuildForm2(TForm2* Form);
    bool FClientSizeKept = false;  // the designed client area was set again once the first window was made
};

extern TForm2* Form2;

void BuildForm2(TForm2* Form);
