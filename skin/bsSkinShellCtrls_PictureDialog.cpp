// The picture open and save dialogs: the open dialog's form with a preview pane, a splitter and a stretch
// button.
#include "ExtCtrls.h"
#include "SysUtils.h"
#include "bsDialogs.h"
#include "bsPngImageList.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinShellCtrls.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsfilectrl.h"

#include <sys/stat.h>

#include <memory>

// ---- the form ----

TbsOpenPictureDlgForm* TbsOpenPictureDlgForm::CreateEx(TComponent* AOwner, bool ASaveMode, TbsSkinData* ACtrlSkinData,
                                                       bool AToolButtonsTransparent, TCustomImageList* AToolBarImageList)
{
    auto* f = new TbsOpenPictureDlgForm(AOwner);
    TScopeExit freeOnFailure([f] { f->Free(); });
    f->Build(ASaveMode, ACtrlSkinData, AToolButtonsTransparent, AToolBarImageList);
    AddDialogGlyph(f->PngImgList, "BS_STRETCH_PNG");

    f->ImagePanel = new TbsSkinPanel(f);
    f->ImagePanel->SetName("ImagePanel");
    f->ImagePanel->SetAlign(alRight);
    f->ImagePanel->SetWidth(200);
    f->ImagePanel->SetParent(f);
    // The splitter lies left of the pane.
    f->Splitter = new TbsSkinSplitter(f);
    f->Splitter->SetName("Splitter");
    f->Splitter->SetDefaultSize(10);
    f->Splitter->SetBeveled(false);
    f->Splitter->SetBounds(f->ImagePanel->Left() - 10, 0, 10, 100);
    f->Splitter->SetAlign(alRight);
    f->Splitter->SetParent(f);

    MakeDialogScrollBars(f, f->ImagePanel, "SBVScrollBar", "SBHScrollBar", f->SBVScrollBar, f->SBHScrollBar);
    f->ScrollBox = new TbsSkinScrollBox(f);
    f->ScrollBox->SetName("ScrollBox");
    f->ScrollBox->SetBorderStyle(TbsSkinBorderStyle::bvNone);
    f->ScrollBox->SetAlign(alClient);
    f->ScrollBox->SetParent(f->ImagePanel);
    f->ScrollBox->SetHScrollBar(f->SBHScrollBar);
    f->ScrollBox->SetVScrollBar(f->SBVScrollBar);
    f->Image = new TImage(f);
    f->Image->SetName("Image");
    f->Image->SetBounds(0, 0, 0, 0);
    f->Image->SetParent(f->ScrollBox);

    // Right of the view menu.
    f->StretchButton = new TbsSkinSpeedButton(f);
    f->MakeToolButton(f->StretchButton, "StretchButton", 10000, 27, 4,
                      SkinDialogText(ACtrlSkinData, "MSG_BTN_STRETCH_HINT", "Stretch Picture"),
                      AToolButtonsTransparent);
    f->StretchButton->SetSkinDataName("toolbutton");
    f->StretchButton->SetGroupIndex(2);
    f->StretchButton->SetAllowAllUp(true);
    f->StretchButton->OnClick = TNotifyEvent(f, &TbsOpenPictureDlgForm::StretchButtonClick);

    // The name row and the type row keep their place when the form is resized.
    f->FileNameEdit->SetAnchors(akLeft | akTop);
    f->FileNameEdit->SetWidth(280);
    f->FilterComboBox->SetAnchors(akLeft | akTop);
    f->FilterComboBox->SetWidth(280);
    for (TbsSkinButton* b : {f->OpenButton, f->CancelButton}) {
        b->SetAnchors(akLeft | akTop);
        b->SetLeft(370);
    }
    f->FileListView->OnChange = TLVChangeEvent(f, &TbsOpenPictureDlgForm::PreviewChange);
    freeOnFailure.Release();
    return f;
}

namespace {

// True when Name is something a preview may read: a regular file (a link to one too), or a name that is
// not there (its reading fails as usual). A FIFO, a device or a socket is never opened: reading a FIFO
// waits for a writer, and the dialog's window would wait with it.
bool PreviewReadable(const std::string& Name)
{
    struct stat st;
    return stat(Name.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// Loads the picture the preview shows from Name, chosen by its extension. The file is read through
// ReadSkinFile, which opens it without waiting and reads only a regular file, so that a FIFO put in its
// place after the look above is refused instead of waited on.
void LoadPreviewPicture(TPicture* Picture, const std::string& Name)
{
    TMemoryStream data;
    ReadSkinFile(Name, data);
    std::unique_ptr<TGraphic> graphic = TPicture::CreateForExtension(Name);
    graphic->LoadFromStream(&data);
    Picture->SetGraphic(graphic.get());
}

} // namespace

bool TbsOpenPictureDlgForm::Stretched() const { return StretchButton->Down(); }

void TbsOpenPictureDlgForm::FitImage()
{
    if (!Stretched())
        Image->SetBounds(0, 0, Image->Picture()->Width(), Image->Picture()->Height());
    ScrollBox->UpDateScrollRange();
}

bool TbsOpenPictureDlgForm::LoadPreview(const std::string& Name)
{
    bool loaded = PreviewReadable(Name);
    try {
        if (loaded)
            LoadPreviewPicture(Image->Picture(), Name);
    } catch (...) {
        loaded = false;
    }
    if (!loaded)
        Image->Picture()->SetGraphic(nullptr);
    FitImage();
    return loaded;
}

void TbsOpenPictureDlgForm::PreviewChange(TObject*, TListItem*, TItemChange)
{
    const std::string file = FileListView->GetSelectedFile();
    const size_t slash = file.rfind('/');
    FileNameEdit->SetText(slash == std::string::npos ? file : file.substr(slash + 1));
    // A folder, or a FIFO, device or socket (which holds no picture, and whose reading could wait for
    // ever), shows no preview.
    if (file.empty() || !PreviewReadable(file)) {
        Image->Picture()->SetGraphic(nullptr);
        Image->SetBounds(0, 0, 0, 0);
        ScrollBox->UpDateScrollRange();
        return;
    }
    try {
        LoadPreviewPicture(Image->Picture(), file);
    } catch (...) {
        FitImage();
        Application->HandleException(this);
        return;
    }
    FitImage();
}

void TbsOpenPictureDlgForm::StretchButtonClick(TObject*)
{
    Image->SetVisible(false);
    if (Stretched()) {
        Image->SetStretch(true);
        Image->SetAlign(alClient);
    } else {
        Image->SetAlign(alNone);
        Image->SetBounds(0, 0, Image->Picture()->Width(), Image->Picture()->Height());
        Image->SetStretch(false);
    }
    ScrollBox->UpDateScrollRange();
    Image->SetVisible(true);
}

// ---- the components ----

TbsSkinOpenPictureDialog::TbsSkinOpenPictureDialog(TComponent* AOwner)
    : TbsSkinOpenDialog(AOwner, "Open picture", 550, 290)
{
    FAlphaBlendValue = 200;
    SetFilter("All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
              "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
}

TbsOpenDlgForm* TbsSkinOpenPictureDialog::CreateForm()
{
    return TbsOpenPictureDlgForm::CreateEx(Application, FSaveMode, FCtrlFSD, ToolButtonsTransparent(),
                                           ToolBarImageList());
}

void TbsSkinOpenPictureDialog::PrepareForm(TbsOpenDlgForm* Form)
{
    auto* f = static_cast<TbsOpenPictureDlgForm*>(Form);
    f->ImagePanel->SetWidth(ImagePanelWidth);
    TbsSkinOpenDialog::PrepareForm(Form);
    for (TbsSkinCustomControl* c : {static_cast<TbsSkinCustomControl*>(f->ImagePanel),
                                    static_cast<TbsSkinCustomControl*>(f->ScrollBox),
                                    static_cast<TbsSkinCustomControl*>(f->SBVScrollBar),
                                    static_cast<TbsSkinCustomControl*>(f->SBHScrollBar)})
        c->SetSkinData(FCtrlFSD);
    f->Splitter->SetSkinData(FCtrlFSD);
    f->StretchButton->SetSkinData(FCtrlFSD);
    if (FCtrlFSD && !FCtrlFSD->Empty && FCtrlFSD->GetControlIndex("resizetoolbutton") != -1)
        f->StretchButton->SetSkinDataName("resizetoolbutton");
    if (FStretchPicture || DialogStretch) {
        f->StretchButton->SetDown(true);
        f->StretchButtonClick(f->StretchButton);
    }
    // A start name that cannot be shown leaves the preview empty; the dialog opens all the same.
    if (FileExists(FFileName))
        f->LoadPreview(FFileName);
}

void TbsSkinOpenPictureDialog::FormClosed(TbsOpenDlgForm* Form)
{
    auto* f = static_cast<TbsOpenPictureDlgForm*>(Form);
    DialogStretch = f->Stretched();
    ImagePanelWidth = f->ImagePanel->Width();
    TbsSkinOpenDialog::FormClosed(Form);
}

TbsSkinSavePictureDialog::TbsSkinSavePictureDialog(TComponent* AOwner) : TbsSkinOpenPictureDialog(AOwner)
{
    SetTitle("Save file");
    FSaveMode = true;
}
