// TbsSkinData: one skin in memory. Every load reads and decodes the whole skin into a fresh component
// first; only a complete skin is announced to the forms, taken over and finished, so a damaged skin
// changes nothing and sends nothing.
#include "bsReference.h"
#include "bsSkinData.h"

#include <algorithm>
#include <exception>
#include <set>

#include "Forms.h"
#include "SysUtils.h"
#include "Window.h"
#include "bsSkinKeys.h"

namespace {

using F = TbsSkinContent;
// ReadFormInfo and WriteFormInfo both work from this table, so one line here makes a key both read
// and written. The member pointers refer to TbsSkinContent, which is why GetFormInfoKeys casts to
// that base.
constexpr TSkinKey<F> FormInfoKeys[] = {
    KPoint<F>("lefttoppoint", &F::LTPoint),
    KPoint<F>("righttoppoint", &F::RTPoint),
    KPoint<F>("leftbottompoint", &F::LBPoint),
    KPoint<F>("rightbottompoint", &F::RBPoint),
    KRect<F>("clientrect", &F::ClRect, TSkinRole::FrameImage),
    KPic<F>("bgpictureindex", &F::BGPictureIndex),
    KPic<F>("mdibgpictureindex", &F::MDIBGPictureIndex),
    KFlag<F>("leftstretch", &F::LeftStretch),
    KFlag<F>("rightstretch", &F::RightStretch),
    KFlag<F>("topstretch", &F::TopStretch),
    KFlag<F>("bottomstretch", &F::BottomStretch),
    KFlag<F>("stretcheffect", &F::StretchEffect),
    KStretch<F>("stretchtype", &F::StretchType),
    KFlag<F>("mdibgstretcheffect", &F::MDIBGStretchEffect),
    KStretch<F>("mdibgstretchtype", &F::MDIBGStretchType),
    KRect<F>("maskrectarea", &F::MaskRectArea, TSkinRole::FrameImage),
    KPoint<F>("hittestlefttoppoint", &F::HitTestLTPoint),
    KPoint<F>("hittestrighttoppoint", &F::HitTestRTPoint),
    KPoint<F>("hittestleftbottompoint", &F::HitTestLBPoint),
    KPoint<F>("hittestrightbottompoint", &F::HitTestRBPoint),
    KRect<F>("buttonsrect", &F::ButtonsRect, TSkinRole::FrameImage),
    KRect<F>("captionrect", &F::CaptionRect, TSkinRole::FrameImage),
    KInt<F>("buttonsoffset", &F::ButtonsOffset),
    KFlag<F>("buttonsinleft", &F::CapButtonsInLeft),
    KFlag<F>("mainmenupopupup", &F::MainMenuPopupUp),
    KInt<F>("borderwidth", &F::BorderW),
    KFlag<F>("autorenderinginactiveimage", &F::AutoRenderingInActiveImage),
    KEffect<F>("inactiveeffect", &F::InActiveEffect),
    KInt<F>("formminwidth", &F::FormMinWidth),
    KInt<F>("formminheight", &F::FormMinHeight),
    KFlag<F>("mditabstransparent", &F::MDITabsTransparent),
    KFlag<F>("mainmenubartransparent", &F::MainMenuBarTransparent),
};

// Runs in step with the name and bitmap arrays in ReadDescription: picture, inactive picture,
// mask.
constexpr std::string_view FramePictureKeys[] = {"picture", "inactivepicture", "mask"};

// A bitmap file name that StoreToDisk may write beside the description: a plain name in that folder.
bool IsPlainFileName(const std::string& Name)
{
    // "a/b.bmp" is refused because it would lead out of the description's own folder; "." and ".."
    // name folders.
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos;
}

} // namespace

// The parts made here exist for the component's whole life, so the other methods use them without
// null tests. FSkinResStrData is the exception: TakeSkinResStrings makes it only for a skin with
// strings.
TbsSkinData::TbsSkinData(TComponent* AOwner) : TComponent(AOwner)
{
    SetInsertNoticesMatter(false); // Notification acts on removals only
    // The argument true makes the list own its entries, so clearing or deleting the list frees
    // them.
    ObjectList = new TObjectList<TbsDataSkinObject>(true);
    CtrlList = new TObjectList<TbsDataSkinControl>(true);
    FActivePictures = new TObjectList<TBitmap>(true);
    FPicture = new TBitmap;
    FInActivePicture = new TBitmap;
    FMask = new TBitmap;
    FActivePicturesNames = new TStringList;
    PopupWindow = new TbsDataSkinPopupWindow;
    LayerFrame = new TbsDataSkinLayerFrame;
    FSkinColors = new TbsSkinColors;
    HintWindow = new TbsDataSkinHintWindow;
}

// ClearObjects has to run before the deletes, since it still uses both lists, the active pictures,
// the layer frame, both window entries and the colours.
TbsSkinData::~TbsSkinData()
{
    Empty = true;
    ClearObjects();
    delete ObjectList;
    delete CtrlList;
    delete FActivePictures;
    delete FPicture;
    delete FInActivePicture;
    delete FMask;
    delete FActivePicturesNames;
    delete PopupWindow;
    delete LayerFrame;
    delete HintWindow;
    delete FSkinColors;
    TObject::Free(FSkinResStrData);
}

// Drops references to components that are being destroyed, so that no setter or load later follows
// a dead pointer.
void TbsSkinData::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FCompressedStoredSkin)
        FCompressedStoredSkin = nullptr;
    if (AComponent == FResourceStrData)
        FResourceStrData = nullptr;
    if (AComponent == FCompressedSkinList)
        FCompressedSkinList = nullptr;
}

// ---- properties ----

void TbsSkinData::SetSkinnableForm(bool v)
{
    // An unchanged value sends nothing, which spares the forms a needless update.
    if (FSkinnableForm == v)
        return;
    // The field is set before the message goes out, so a receiver that asks for the property sees
    // the new value.
    FSkinnableForm = v;
    if (!(ComponentState() & (csDesigning | csLoading)))
        SendSkinDataMessage(SKINMSG_SKINNABLE_CHANGED);
}

void TbsSkinData::SetShowLayeredBorders(bool v)
{
    if (FShowLayeredBorders == v)
        return;
    // SendSkinDataMessage reads this field for its order of receivers, so the message about the
    // change already goes out in the new order.
    FShowLayeredBorders = v;
    if (!(ComponentState() & (csDesigning | csLoading)))
        SendSkinDataMessage(SKINMSG_LAYERED_BORDERS_CHANGED);
}

// Works like the other two switches: equal values are ignored, and nothing is sent while designing
// or loading.
void TbsSkinData::SetAeroBlurEnabled(bool v)
{
    if (FAeroBlurEnabled == v)
        return;
    FAeroBlurEnabled = v;
    if (!(ComponentState() & (csDesigning | csLoading)))
        SendSkinDataMessage(SKINMSG_AERO_BLUR_CHANGED);
}

// Assigning a stored skin loads it at once outside the designer, also when the same component is
// assigned again. Assigning null only drops the reference; the skin in memory stays.
void TbsSkinData::SetCompressedStoredSkin(TbsCompressedStoredSkin* Value)
{
    SetReference(this, FCompressedStoredSkin, Value);
    if (Value && !(ComponentState() & csDesigning))
        LoadCompressedStoredSkin(Value);
}

void TbsSkinData::SetResourceStrData(TbsResourceStrData* Value)
{
    SetReference(this, FResourceStrData, Value);
    // Told every time, also while loading and for the same component.
    if (!(ComponentState() & csDesigning))
        SendSkinDataMessage(SKINMSG_RESSTRINGS_CHANGED);
}

// An index set before the list was there has not been checked yet, so the range test is done here.
// An index outside the list loads nothing.
void TbsSkinData::SetSkinList(TbsCompressedSkinList* Value)
{
    SetReference(this, FCompressedSkinList, Value);
    if (Value && !(ComponentState() & csDesigning) && FCompressedSkinIndex >= 0 &&
        FCompressedSkinIndex < Value->Skins()->Count())
        LoadCompressedStoredSkin(Value->Skins()->Items(FCompressedSkinIndex)->Skin());
}

void TbsSkinData::SetSkinIndex(int Value)
{
    if (Value == FCompressedSkinIndex)
        return;
    // Without a list there is no range to check against, so any number is kept until SetSkinList
    // tests it. This lets the two properties be set in either order.
    if (!FCompressedSkinList) {
        FCompressedSkinIndex = Value;
        return;
    }
    // With a list, an index outside it is ignored and the old index stays; -1 cannot be set this
    // way.
    if (Value < 0 || Value >= FCompressedSkinList->Skins()->Count())
        return;
    FCompressedSkinIndex = Value;
    if (!(ComponentState() & csDesigning))
        LoadCompressedStoredSkin(FCompressedSkinList->Skins()->Items(Value)->Skin());
}

// ---- loading ----

template <class TReader>
void TbsSkinData::LoadWith(TReader&& Reader)
{
    // TakeLoadedSkin sends messages and calls OnLoadData while the load is still running. A
    // receiver that starts another load from there gets this exception instead of swapping the
    // content a second time in the middle of the first change.
    if (FLoading)
        throw EbsSkinError("A skin is already being loaded");
    FLoading = true;
    // The destructor runs on success and on an exception alike, so the loading flag is reset and
    // the fresh component freed in both cases.
    struct TGuard {
        TbsSkinData* Self;
        TbsSkinData* Fresh;
        ~TGuard()
        {
            Self->FLoading = false;
            TObject::Free(Fresh);
        }
    } guard{this, new TbsSkinData(nullptr)};
    // The reader writes only into the fresh component. If it throws, this component has not been
    // touched and no message has been sent.
    Reader(*guard.Fresh);
    // Checked before the skin is taken over, so that the forms never see the oversized mask.
    guard.Fresh->CheckFrameMask();
    TakeLoadedSkin(guard.Fresh);
}

void TbsSkinData::CheckFrameMask()
{
    // One side too large is enough: a 200x50 mask for a 100x100 picture is dropped, while a mask
    // of equal or smaller size stays.
    const int mw = FMask->Width(), mh = FMask->Height(), pw = FPicture->Width(), ph = FPicture->Height();
    if (FMask->Empty() || (mw <= pw && mh <= ph))
        return;
    // The shape is cut from the mask for the frame picture's parts: a larger mask would only cost its
    // size in every region made from it.
    LoadWarnings.push_back(Format("The mask (%dx%d) is larger than the frame picture (%dx%d) and is left out",
                                  mw, mh, pw, ph));
    // Picture and name go together, so a saved description does not name a mask the skin no longer
    // has.
    FMask->SetSurface(nullptr);
    FMaskName.clear();
}

// Runs only with a completely read skin. The order is: mark as empty, let the forms release the
// old entries, swap, free the old entries, call the handler, announce the new skin.
void TbsSkinData::TakeLoadedSkin(TbsSkinData* Fresh)
{
    Empty = true;
    ChangeSkinDataProcess = true;
    // SendMessage returns after the receiver has handled the message, so the old entries can be
    // freed further down once this call is back.
    SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    // Every form has let go of the old entries: take the new skin over; the fresh component now holds
    // the old one and frees it.
    std::swap(static_cast<TbsSkinContent&>(*this), static_cast<TbsSkinContent&>(*Fresh));
    // These are swapped by value, not by pointer: the objects stay where they are, and a pointer
    // to PopupWindow, HintWindow or the colours remains valid across a load.
    std::swap(*PopupWindow, *Fresh->PopupWindow);
    std::swap(*HintWindow, *Fresh->HintWindow);
    std::swap(*FSkinColors, *Fresh->FSkinColors);
    LayerFrame->Exchange(*Fresh->LayerFrame);
    // After the swap this frees the old skin's objects, controls and active pictures, before the
    // handler and the forms work with the new ones.
    Fresh->ClearObjects();
    // Has to follow the swap, which brought in the new ResStringLines.
    TakeSkinResStrings();
    // Reset before OnLoadData, so the handler finds a loaded skin and may, for example, save it.
    Empty = false;
    // The forms are told the change is done also when the handler fails; its exception then goes on.
    std::exception_ptr failure;
    // The exception is held back because the forms have already had the first message and would
    // otherwise stay in the middle of a change. The new skin remains in place even when the
    // handler fails.
    try {
        OnLoadData(this);
    } catch (...) {
        failure = std::current_exception();
    }
    // Receivers of this message still find ChangeSkinDataProcess true; with the next one it is
    // false.
    SendSkinDataMessage(SKINMSG_CHANGE);
    ChangeSkinDataProcess = false;
    SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
    if (failure)
        std::rethrow_exception(failure);
}

// The pictures are expected in the folder of the description file.
void TbsSkinData::LoadFromFile(const std::string& FileName)
{
    LoadWith([&](TbsSkinData& Fresh) { Fresh.ReadDescriptionFolder(FileName); });
}

// Null or an empty stored skin is ignored silently and the current skin stays.
// LoadFromCompressedFile reports an empty one itself for this reason.
void TbsSkinData::LoadCompressedStoredSkin(TbsCompressedStoredSkin* AStoredSkin)
{
    if (!AStoredSkin || AStoredSkin->Empty())
        return;
    LoadWith([&](TbsSkinData& Fresh) { Fresh.ReadStoredSkin(AStoredSkin); });
}

void TbsSkinData::LoadFromCompressedFile(const std::string& FileName)
{
    // Frees the temporary stored skin on each way out, exceptions included. It has to live until
    // the load at the end has returned.
    struct TTemp {
        TbsCompressedStoredSkin* Skin;
        ~TTemp() { TObject::Free(Skin); }
    } temp{new TbsCompressedStoredSkin(this)};
    temp.Skin->LoadFromCompressFile(FileName);
    if (temp.Skin->Empty()) {
        // A stored skin that stays empty after reading may come from a newer format: header
        // version 4 gives the message about the version, 3 or less the one about an empty skin.
        if (temp.Skin->HeaderVersion() > 3)
            throw EbsSkinError(Format("Skin version %d is not supported", temp.Skin->HeaderVersion()));
        throw EbsSkinError("The skin is empty");
    }
    LoadCompressedStoredSkin(temp.Skin);
}

void TbsSkinData::ReadDescriptionFolder(const std::string& FileName)
{
    {
        // Read only for the errors it raises; the bytes are dropped at the end of the block and
        // the ini object reads the file again.
        TMemoryStream probe; // a description that cannot be read, or is no regular file, says so
        ReadSkinFile(FileName, probe);
    }
    TMemIniFile ini(FileName);
    // Checked before any picture is loaded, so a file that is no skin description fails early and
    // with a clear message.
    CheckSkinIni(&ini);
    ReadDescription(&ini, false, ExtractFilePath(FileName));
}

void TbsSkinData::ReadStoredSkin(TbsCompressedStoredSkin* AStoredSkin)
{
    // Holding the shared pointer keeps the decoded skin alive until the copying is done.
    std::shared_ptr<TbsDecodedSkin> decoded = AStoredSkin->Decoded();
    // Each picture is this skin's own copy: the decoded ones serve every load of the stored skin. The copy
    // shares the decoded pixels until this skin writes into it.
    auto copy = [](const TSurfacePtr& Source, TBitmap* Bitmap) {
        // A picture the skin does not have leaves the bitmap as it was created.
        if (!Source)
            return;
        TSurfacePtr own = Source->Share();
        if (!own)
            throw EOutOfResources();
        Bitmap->SetSurface(std::move(own));
    };
    // The pictures have to be in place before CopyDescription, which cuts the alpha images out of
    // them.
    copy(decoded->Picture, FPicture);
    copy(decoded->InActivePicture, FInActivePicture);
    copy(decoded->Mask, FMask);
    for (const TSurfacePtr& source : decoded->ActivePictures) {
        TBitmap* picture = new TBitmap;
        // Added before it is filled, so the list frees it if the copy throws. A missing source
        // still takes a place, which keeps the picture indexes of the description right.
        FActivePictures->Add(picture);
        copy(source, picture);
    }
    // The decoding has read the description; one that failed there is read (and fails) again at every
    // load.
    if (!decoded->ReadDescription)
        decoded->ReadTheDescription();
    CopyDescription(*decoded->ReadDescription);
}

// Lets the smart pointer free the component through TObject::Free instead of a plain delete.
void TbsDecodedSkin::TFree::operator()(TbsSkinData* SkinData) const
{
    TObject::Free(SkinData);
}

// Reads names and values only, no pictures. The member is set after the reading has succeeded, so
// an exception leaves it null and nothing half-read is kept.
void TbsDecodedSkin::ReadTheDescription()
{
    std::unique_ptr<TbsSkinData, TFree> read(new TbsSkinData(nullptr));
    read->ReadDescription(&Description, true, {});
    ReadDescription = std::move(read);
}

// Takes over a description that was read once, without parsing it again. This component's pictures
// must be loaded already.
void TbsSkinData::CopyDescription(const TbsSkinData& Source)
{
    // The values of the content; the pictures and lists stay this component's own.
    TBitmap* pictures[] = {FPicture, FInActivePicture, FMask};
    // The assignment of the whole content overwrites these pointers too. Without saving and
    // restoring them, both components would own the same lists and free them twice, and this
    // component's own would be lost.
    TObjectList<TBitmap>* activePictures = FActivePictures;
    TStringList* names = FActivePicturesNames;
    TObjectList<TbsDataSkinObject>* objects = ObjectList;
    TObjectList<TbsDataSkinControl>* controls = CtrlList;
    static_cast<TbsSkinContent&>(*this) = static_cast<const TbsSkinContent&>(Source);
    FPicture = pictures[0];
    FInActivePicture = pictures[1];
    FMask = pictures[2];
    FActivePictures = activePictures;
    FActivePicturesNames = names;
    ObjectList = objects;
    CtrlList = controls;

    FActivePicturesNames->Assign(Source.FActivePicturesNames);
    *PopupWindow = *Source.PopupWindow;
    // Only values are copied; the alpha images are then built from this component's pictures,
    // since the source was read without any.
    LayerFrame->CopyValues(*Source.LayerFrame);
    LayerFrame->InitAlphaImages(this);
    *HintWindow = *Source.HintWindow;
    *FSkinColors = *Source.FSkinColors;
    // The source order is kept, so GetIndex gives the same numbers for the copy.
    for (int i = 0; i < Source.ObjectList->Count(); ++i) {
        TbsDataSkinObject* obj = CopySkinObject(*Source.ObjectList->Items(i));
        // The list owns the entry before its images are built, so nothing leaks if that throws.
        ObjectList->Add(obj);
        obj->InitAlphaImages(this);
    }
    for (int i = 0; i < Source.CtrlList->Count(); ++i)
        CtrlList->Add(CopySkinControl(*Source.CtrlList->Items(i)));
}

// With NamesOnly the picture names are read but no file is opened and Folder is not used. The
// sections are read in an order that later steps depend on: pictures first, then the form values
// and the layer frame, then the objects.
void TbsSkinData::ReadDescription(TCustomIniFile* Ini, bool NamesOnly, const std::string& Folder)
{
    SkinName = Ini->ReadString("VERSION", "skinname", "");
    SkinAuthor = Ini->ReadString("VERSION", "skinauthor", "");
    AuthorEmail = Ini->ReadString("VERSION", "authoremail", "");
    AuthorURL = Ini->ReadString("VERSION", "authorurl", "");
    SkinComments = Ini->ReadString("VERSION", "skincomments", "");

    // The two arrays run in step with FramePictureKeys, so index 2 is the mask in all three.
    std::string* names[] = {&FPictureName, &FInActivePictureName, &FMaskName};
    TBitmap* pictures[] = {FPicture, FInActivePicture, FMask};
    for (int i = 0; i < 3; ++i) {
        *names[i] = Ini->ReadString("PICTURES", FramePictureKeys[i], "");
        if (!NamesOnly && !names[i]->empty())
            LoadSkinPicture(pictures[i], Folder + *names[i]);
    }
    // Picture i belongs to name i. The entries refer to pictures by this index, so both lists must
    // grow together.
    ReadSkinStrings(Ini, "PICTURES", "activepictures", FActivePicturesNames);
    if (!NamesOnly)
        for (int i = 0; i < FActivePicturesNames->Count(); ++i) {
            TBitmap* picture = new TBitmap;
            // In the list before it is loaded: a failed load then leaves it to the list, which
            // frees it with the fresh component.
            FActivePictures->Add(picture);
            LoadSkinPicture(picture, Folder + FActivePicturesNames->Strings(i));
        }

    // Has to follow the picture names, because the mask's name decides how the form values are
    // completed.
    ReadFormInfo(Ini);
    PopupWindow->LoadFromFile(Ini);
    LayerFrame->LoadFromFile(Ini);
    // The alpha images need the picture indexes that LoadFromFile has just read.
    LayerFrame->InitAlphaImages(this);
    HintWindow->LoadFromFile(Ini);
    FSkinColors->LoadFromFile(Ini);
    // The buttons look at the layer frame's PictureIndex and FullBorder when they build their
    // alpha images, so the frame must have been read before them.
    ReadSkinObjects(Ini);
    ReadSkinControls(Ini);
    ReadResStrings(Ini, ResStringLines);
}

// Brings FSkinResStrData in line with ResStringLines. A skin without strings leaves it null;
// otherwise an existing object is refilled, not replaced.
void TbsSkinData::TakeSkinResStrings()
{
    if (ResStringLines.empty()) {
        TObject::Free(FSkinResStrData);
        FSkinResStrData = nullptr;
        return;
    }
    if (!FSkinResStrData)
        FSkinResStrData = new TbsResourceStrData(nullptr);
    TStringList lines;
    for (const std::string& line : ResStringLines)
        lines.Add(line);
    FSkinResStrData->SetResStrings(&lines);
}

// ---- the description ----

void TbsSkinData::GetFormInfoKeys(TSkinKeyViews& Keys)
{
    // The views point at the fields of this component, so they must not be used after it is gone.
    AppendSkinKeys(Keys, static_cast<TbsSkinContent*>(this), FormInfoKeys);
}

void TbsSkinData::ReadFormInfo(TCustomIniFile* Ini)
{
    TSkinKeyViews keys;
    GetFormInfoKeys(keys);
    ReadSkinKeys(Ini, "FORMINFO", keys);

    // With a mask, the masked area covers the client area and the hit-test corners default to the frame's.
    if (!FMaskName.empty()) {
        // An area that is given grows to hold the client rectangle as well: 10,10,90,90 with the
        // client 5,20,80,95 becomes 5,10,90,95.
        if (MaskRectArea.IsEmpty())
            MaskRectArea = ClRect;
        else {
            MaskRectArea.Left = std::min(MaskRectArea.Left, ClRect.Left);
            MaskRectArea.Top = std::min(MaskRectArea.Top, ClRect.Top);
            MaskRectArea.Right = std::max(MaskRectArea.Right, ClRect.Right);
            MaskRectArea.Bottom = std::max(MaskRectArea.Bottom, ClRect.Bottom);
        }
        // A zero in either coordinate counts as not given, so (0,12) is replaced as a whole and
        // not just in its X.
        auto fill = [](TPoint& HitTest, TPoint Corner) {
            if (HitTest.X == 0 || HitTest.Y == 0)
                HitTest = Corner;
        };
        // Done before the corners are moved below, so the hit-test points get the corners as the
        // description gives them.
        fill(HitTestLTPoint, LTPoint);
        fill(HitTestRTPoint, RTPoint);
        fill(HitTestLBPoint, LBPoint);
        fill(HitTestRBPoint, RBPoint);
    }
    // Corner points outside the client rectangle move onto its sides.
    if (RBPoint.X != LTPoint.X && RBPoint.Y != LTPoint.Y) {
        // Skipped when the right-bottom corner shares its X or Y with the left-top one, as with
        // corners that are all zero. Left and top take the larger value, right and bottom the
        // smaller: a client left side of 5 moves an X of 3 to 5 and leaves 8 alone.
        LTPoint.X = std::max(LTPoint.X, ClRect.Left);
        LTPoint.Y = std::max(LTPoint.Y, ClRect.Top);
        RTPoint.X = std::min(RTPoint.X, ClRect.Right);
        RTPoint.Y = std::max(RTPoint.Y, ClRect.Top);
        LBPoint.X = std::max(LBPoint.X, ClRect.Left);
        LBPoint.Y = std::min(LBPoint.Y, ClRect.Bottom);
        RBPoint.X = std::min(RBPoint.X, ClRect.Right);
        RBPoint.Y = std::min(RBPoint.Y, ClRect.Bottom);
    }
}

void TbsSkinData::WriteFormInfo(TCustomIniFile* Ini)
{
    TSkinKeyViews keys;
    GetFormInfoKeys(keys);
    // Removes keys that are not in the table, so the section holds exactly what is written here.
    Ini->EraseSection("FORMINFO");
    WriteSkinKeys(Ini, "FORMINFO", keys);
}

// An entry line is "name:kind". A line for which CreateSkinObject gives null is skipped, so an
// object's index in the list can be lower than its number in the section.
void TbsSkinData::ReadSkinObjects(TCustomIniFile* Ini)
{
    int n = ReadSkinListCount(Ini, "SKINOBJECTS", "count");
    for (int i = 0; i < n; ++i) {
        auto [name, kind] = SplitSkinEntry(Ini->ReadString("SKINOBJECTS", IntToStr(i), ""));
        if (TbsDataSkinObject* obj = CreateSkinObject(kind, name)) {
            // Owned by the list before it is read, so a failing LoadFromFile does not leak it.
            ObjectList->Add(obj);
            obj->LoadFromFile(Ini);
            // Must come after LoadFromFile, which supplies the rectangles and mask indexes for the
            // images.
            obj->InitAlphaImages(this);
        }
    }
}

// Same form and same skipping as for the objects, but these entries have no alpha images to build.
void TbsSkinData::ReadSkinControls(TCustomIniFile* Ini)
{
    int n = ReadSkinListCount(Ini, "SKINCONTROLS", "count");
    for (int i = 0; i < n; ++i) {
        auto [name, kind] = SplitSkinEntry(Ini->ReadString("SKINCONTROLS", IntToStr(i), ""));
        if (TbsDataSkinControl* entry = CreateSkinControl(kind, name)) {
            CtrlList->Add(entry);
            entry->LoadFromFile(Ini);
        }
    }
}

void TbsSkinData::WriteSkinObjects(TCustomIniFile* Ini)
{
    Ini->EraseSection("SKINOBJECTS");
    // Count and numbers come from the list itself, so the lines are written without gaps even if
    // entries were skipped on reading.
    Ini->WriteInteger("SKINOBJECTS", "count", ObjectList->Count());
    for (int i = 0; i < ObjectList->Count(); ++i) {
        TbsDataSkinObject* obj = ObjectList->Items(i);
        // Has to match SplitSkinEntry: the name comes before the first colon, so a name with a
        // colon in it would not read back.
        Ini->WriteString("SKINOBJECTS", IntToStr(i), obj->IDName + ":" + std::string(SkinObjectKindWord(obj)));
        obj->SaveToFile(Ini);
    }
}

void TbsSkinData::WriteSkinControls(TCustomIniFile* Ini)
{
    Ini->EraseSection("SKINCONTROLS");
    Ini->WriteInteger("SKINCONTROLS", "count", CtrlList->Count());
    for (int i = 0; i < CtrlList->Count(); ++i) {
        TbsDataSkinControl* entry = CtrlList->Items(i);
        Ini->WriteString("SKINCONTROLS", IntToStr(i), entry->IDName + ":" + std::string(SkinControlKindWord(entry)));
        entry->SaveToFile(Ini);
    }
}

// Writes in the form ReadDescription understands. Fixed sections are erased before they are
// filled, but sections it does not write stay as they were in Ini.
void TbsSkinData::WriteSkinDescription(TCustomIniFile* Ini)
{
    Ini->EraseSection("VERSION");
    Ini->WriteInteger("VERSION", "ver", 1);
    Ini->WriteString("VERSION", "skinname", SkinName);
    Ini->WriteString("VERSION", "skinauthor", SkinAuthor);
    Ini->WriteString("VERSION", "authoremail", AuthorEmail);
    Ini->WriteString("VERSION", "authorurl", AuthorURL);
    Ini->WriteString("VERSION", "skincomments", SkinComments);

    // Erased as a whole, because WriteSkinStrings alone would leave the higher numbers of a longer
    // picture list behind.
    Ini->EraseSection("PICTURES");
    Ini->WriteString("PICTURES", "picture", FPictureName);
    Ini->WriteString("PICTURES", "inactivepicture", FInActivePictureName);
    Ini->WriteString("PICTURES", "mask", FMaskName);
    WriteSkinStrings(Ini, "PICTURES", "activepictures", FActivePicturesNames);

    WriteFormInfo(Ini);
    PopupWindow->SaveToFile(Ini);
    LayerFrame->SaveToFile(Ini);
    HintWindow->SaveToFile(Ini);
    Ini->EraseSection("SKINCOLORS");
    FSkinColors->SaveToFile(Ini);
    WriteSkinObjects(Ini);
    WriteSkinControls(Ini);
    WriteResStrings(Ini, ResStringLines);
}

// Builds the description in memory and returns it as one text. It does not test Empty, so it also
// answers for a cleared skin.
std::string TbsSkinData::DescriptionText()
{
    TMemIniFile ini("");
    WriteSkinDescription(&ini);
    TStringList lines;
    ini.GetStrings(&lines);
    return lines.Text();
}

// ---- saving ----

void TbsSkinData::CheckCanSave() const
{
    // Empty is also true from the start of a takeover until the swap is done, so a receiver of
    // SKINMSG_BEFORE_CHANGE cannot save either.
    if (Empty)
        throw EbsSkinError("The skin is empty");
}

void TbsSkinData::SaveToFile(const std::string& FileName)
{
    CheckCanSave();
    // Opening under the target name brings in an existing file, so its sections that the
    // description does not touch are kept.
    TMemIniFile ini(FileName);
    WriteSkinDescription(&ini);
    TStringList lines;
    ini.GetStrings(&lines);
    lines.SetLineBreak("\r\n");
    lines.SaveToFile(FileName);
}

void TbsSkinData::StoreToDisk(const std::string& FileName)
{
    CheckCanSave();
    // Every name must be a plain file name of its own in the description's folder; otherwise nothing is
    // written.
    std::set<std::string> used{ExtractFileName(FileName)};
    // The description's own file name is in the set from the start, so a picture cannot overwrite
    // it.
    auto claim = [&](const std::string& Name) {
        if (!IsPlainFileName(Name))
            throw EbsSkinError("Picture name \"" + Name + "\" is not a plain file name");
        if (!used.insert(Name).second)
            throw EbsSkinError("Picture name \"" + Name + "\" names two files");
    };
    const std::string* names[] = {&FPictureName, &FInActivePictureName, &FMaskName};
    TBitmap* pictures[] = {FPicture, FInActivePicture, FMask};
    // Only pictures that exist need a usable name; the name of an empty one is not checked, and no
    // file is written for it.
    for (int i = 0; i < 3; ++i)
        if (!pictures[i]->Empty())
            claim(*names[i]);
    // Without any names the active pictures are left out and this is no error. With names, the
    // numbers must agree because picture i is stored under name i.
    if (FActivePicturesNames->Count() != 0) {
        if (FActivePicturesNames->Count() != FActivePictures->Count())
            throw EbsSkinError(Format("The skin has %d pictures but %d picture names", FActivePictures->Count(),
                                      FActivePicturesNames->Count()));
        for (int i = 0; i < FActivePicturesNames->Count(); ++i)
            claim(FActivePicturesNames->Strings(i));
    }

    // All checks that can refuse a name are done by now, so a bad name leaves the disk untouched.
    // A write error from here on can still leave part of the files.
    SaveToFile(FileName);
    std::string folder = ExtractFilePath(FileName);
    for (int i = 0; i < 3; ++i)
        if (!pictures[i]->Empty())
            pictures[i]->SaveToFile(folder + *names[i]);
    if (FActivePicturesNames->Count() != 0)
        for (int i = 0; i < FActivePictures->Count(); ++i)
            FActivePictures->Items(i)->SaveToFile(folder + FActivePicturesNames->Strings(i));
}

// Packs this skin into a temporary stored skin and lets that write the file; the guard frees it if
// either step throws.
void TbsSkinData::SaveToCompressedFile(const std::string& FileName)
{
    CheckCanSave();
    struct TTemp {
        TbsCompressedStoredSkin* Skin;
        ~TTemp() { TObject::Free(Skin); }
    } temp{new TbsCompressedStoredSkin(this)};
    temp.Skin->LoadFromSkinData(this);
    temp.Skin->SaveToCompressFile(FileName);
}

// ---- clearing ----

void TbsSkinData::ClearSkin()
{
    // Unlike a load, which sends the first message while the old entries still exist, this clears
    // first. Receivers of all three messages find Empty true and the lists empty.
    ClearAll();
    SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    SendSkinDataMessage(SKINMSG_CHANGE);
    SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
}

// Clears without telling the forms; ClearSkin is the variant that sends the messages.
void TbsSkinData::ClearAll()
{
    ClearObjects();
    FPicture->SetSurface(nullptr);
    FInActivePicture->SetSurface(nullptr);
    FMask->SetSurface(nullptr);
    FPictureName.clear();
    FInActivePictureName.clear();
    FMaskName.clear();
    ResStringLines.clear();
    // With the lines already cleared, this drops FSkinResStrData.
    TakeSkinResStrings();
    Empty = true;
}

// Frees the entries and active pictures but leaves the frame pictures, names and Empty alone. It
// also serves the destructor and the old skin after a takeover.
void TbsSkinData::ClearObjects()
{
    ObjectList->Clear();
    CtrlList->Clear();
    FActivePictures->Clear();
    // The indexes go to -1 before InitAlphaImages, which then finds no picture and only frees the
    // old images.
    LayerFrame->PictureIndex = -1;
    LayerFrame->InActivePictureIndex = -1;
    LayerFrame->InitAlphaImages(this);
    PopupWindow->WindowPictureIndex = -1;
    HintWindow->WindowPictureIndex = -1;
    FActivePicturesNames->Clear();
    FSkinColors->SetColorsToDefault();
}

// ---- lookups and pictures ----

int TbsSkinData::GetIndex(std::string_view AIDName) const
{
    for (int i = 0; i < ObjectList->Count(); ++i)
        if (ObjectList->Items(i)->IDName == AIDName)
            return i;
    return -1;
}

int TbsSkinData::GetControlIndex(std::string_view AIDName) const
{
    for (int i = 0; i < CtrlList->Count(); ++i)
        if (CtrlList->Items(i)->IDName == AIDName)
            return i;
    return -1;
}

// An index outside the list, such as the -1 that stands for no picture, gives null. The bitmap
// still belongs to the list.
TBitmap* TbsSkinData::ActivePicture(int Index) const
{
    return Index >= 0 && Index < FActivePictures->Count() ? FActivePictures->Items(Index) : nullptr;
}

void TbsSkinData::AddBitMap(const std::string& FileName)
{
    TBitmap* picture = new TBitmap;
    // Loaded before either list changes, so a file that fails leaves names and pictures as they
    // were.
    try {
        LoadSkinPicture(picture, FileName);
    } catch (...) {
        delete picture;
        throw;
    }
    // Only the file name is kept, since StoreToDisk writes the pictures into its own folder and
    // refuses names with a path.
    FActivePicturesNames->Add(ExtractFileName(FileName));
    FActivePictures->Add(picture);
}

void TbsSkinData::DeleteBitMap(int Index)
{
    if (Index < 0 || Index >= FActivePictures->Count())
        throw EListError::IndexOutOfBounds(Index);
    // There may be fewer names than pictures, so the name is removed only if there is one.
    if (Index < FActivePicturesNames->Count())
        FActivePicturesNames->Delete(Index);
    // Later pictures move down by one, and the picture indexes stored in the entries are not
    // adjusted: after deleting 2, an entry with index 3 means the former picture 4.
    FActivePictures->Delete(Index);
}

// Changes the values in memory only; no message is sent, so the forms are not told from here.
void TbsSkinData::GlobalChangeFont(const std::string& ANewFontName, int AFontHeightCorrection)
{
    auto change = [&](std::string& Name, int& Height) {
        Name = ANewFontName;
        // The correction is added to the old height: 14 with 2 becomes 16, and -13 with 2 becomes
        // -11. Repeated calls add up.
        Height += AFontHeightCorrection;
    };
    change(HintWindow->FontName, HintWindow->FontHeight);
    for (int i = 0; i < ObjectList->Count(); ++i) {
        // The first cast that fits wins, so a class derived from another one in the chain has to
        // be tested before its base. Objects of other classes are left as they are.
        TbsDataSkinObject* obj = ObjectList->Items(i);
        if (auto* m = dynamic_cast<TbsDataSkinMenuItem*>(obj))
            change(m->FontName, m->FontHeight);
        else if (auto* b = dynamic_cast<TbsDataSkinMainMenuBarItem*>(obj))
            change(b->FontName, b->FontHeight);
        else if (auto* c = dynamic_cast<TbsDataSkinCaption*>(obj))
            change(c->FontName, c->FontHeight);
    }
    for (int i = 0; i < CtrlList->Count(); ++i) {
        // The same rule on order holds for this longer chain; a new control class with a font
        // needs a branch here.
        TbsDataSkinControl* e = CtrlList->Items(i);
        if (auto* tv = dynamic_cast<TbsDataSkinTreeView*>(e))
            change(tv->FontName, tv->FontHeight);
        else if (auto* lv = dynamic_cast<TbsDataSkinListView*>(e))
            change(lv->FontName, lv->FontHeight);
        else if (auto* re = dynamic_cast<TbsDataSkinRichEdit*>(e))
            change(re->FontName, re->FontHeight);
        else if (auto* tc = dynamic_cast<TbsDataSkinTabControl*>(e))
            change(tc->FontName, tc->FontHeight);
        else if (auto* gr = dynamic_cast<TbsDataSkinGridControl*>(e)) {
            // Grids have a second font for the fixed cells, which gets the same name and its own
            // corrected height.
            change(gr->FontName, gr->FontHeight);
            change(gr->FixedFontName, gr->FixedFontHeight);
        } else if (auto* am = dynamic_cast<TbsDataSkinAppMenu*>(e))
            change(am->FontName, am->FontHeight);
        else if (auto* cb = dynamic_cast<TbsDataSkinComboBox*>(e))
            change(cb->FontName, cb->FontHeight);
        else if (auto* lb = dynamic_cast<TbsDataSkinListBox*>(e)) {
            change(lb->FontName, lb->FontHeight);
            change(lb->CaptionFontName, lb->CaptionFontHeight);
        } else if (auto* se = dynamic_cast<TbsDataSkinSpinEditControl*>(e))
            change(se->FontName, se->FontHeight);
        else if (auto* ed = dynamic_cast<TbsDataSkinEditControl*>(e))
            change(ed->FontName, ed->FontHeight);
        else if (auto* sl = dynamic_cast<TbsDataSkinStdLabelControl*>(e))
            change(sl->FontName, sl->FontHeight);
        else if (auto* la = dynamic_cast<TbsDataSkinLabelControl*>(e))
            change(la->FontName, la->FontHeight);
        else if (auto* ga = dynamic_cast<TbsDataSkinGaugeControl*>(e))
            change(ga->FontName, ga->FontHeight);
        else if (auto* bu = dynamic_cast<TbsDataSkinButtonControl*>(e))
            change(bu->FontName, bu->FontHeight);
        else if (auto* cr = dynamic_cast<TbsDataSkinCheckRadioControl*>(e))
            change(cr->FontName, cr->FontHeight);
        else if (auto* pa = dynamic_cast<TbsDataSkinPanelControl*>(e))
            change(pa->FontName, pa->FontHeight);
        else if (auto* ep = dynamic_cast<TbsDataSkinExPanelControl*>(e))
            change(ep->FontName, ep->FontHeight);
    }
}

// ---- broadcast ----

void TbsSkinData::SendSkinDataMessage(unsigned M)
{
    // In builder mode, or without a screen object, there is nobody to tell.
    if (FBuilderMode || !Screen)
        return;
    // The sender's address travels along, so a form can tell which skin component the message
    // comes from.
    WPARAM w = reinterpret_cast<WPARAM>(this);
    TForm* ownerForm = dynamic_cast<TForm*>(Owner());
    // The owner form is told before the others unless layered borders are shown; then it keeps its
    // place in the general order.
    bool ownerFirst = ownerForm && !FShowLayeredBorders;
    if (ownerFirst)
        SendMessage(ownerForm->Handle(), M, w, SKINMSG_SKINDATA_LPARAM);
    std::vector<HWND> handles;
    // The handles are collected before the first send, because a receiver may open or close forms
    // and so change the screen's list during the loop.
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TForm* form = Screen->Forms(i);
        // The owner is left out only if it has had its message above, so no form gets it twice.
        if (!form || (ownerFirst && form == ownerForm) || form->ClassName() == "TbsFormLayerWindow")
            continue;
        handles.push_back(form->Handle());
    }
    // Forms listed as A, B, C are then told as C, B, A. The layer frame is looked at anew for each
    // message, so within one load the order can differ before and after the swap.
    if (FShowLayeredBorders && LayerFrame->PictureIndex != -1)
        std::reverse(handles.begin(), handles.end());
    // A form destroyed by an earlier receiver leaves a stale handle, to which the send is harmless.
    for (HWND h : handles)
        SendMessage(h, M, w, SKINMSG_SKINDATA_LPARAM);
}
