// The stored skin: a whole skin (pictures and description) in one zlib-compressed payload, held by
// TbsCompressedStoredSkin, listed by TbsCompressedSkinList and carried in files and form properties as
// version 3, length, data.
#include "bsSkinData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <system_error>

#include "Codecs.h"
#include "SysUtils.h"
#include "bszlibcompress.h"

namespace {

constexpr int32_t StoredSkinVersion = 3;

// The payload's picture: flag 1 for an empty bitmap, else flag 0 and its BMP file image.
void WritePayloadPicture(TStream* Payload, TBitmap* Bitmap)
{
    uint8_t flag = Bitmap->Empty() ? 1 : 0;
    Payload->WriteBuffer(&flag, 1);
    if (!flag)
        Bitmap->SaveToStream(Payload);
}

// The lines of a description as the writer gives them, each ended by CR LF.
std::string DescriptionText(TMemIniFile& Ini)
{
    TStringList lines;
    Ini.GetStrings(&lines);
    lines.SetLineBreak("\r\n");
    return lines.Text();
}

// Inflates and decodes a stored skin's data: its frame pictures, its pictures and its description, text
// and read. Touches nothing but the bytes given, so it can run on any thread.
std::shared_ptr<TbsDecodedSkin> DecodeStoredSkin(const uint8_t* data, size_t size)
{
    TReadOnlyMemoryStream packed(data, int64_t(size));
    auto decoded = std::make_shared<TbsDecodedSkin>();
    TInflatedBytes inflated = InflateStream(&packed, TbsCompressedStoredSkin::MaxPayloadSize);
    TReadOnlyMemoryStream payload(inflated.Data.get(), inflated.Size);
    int32_t version = payload.ReadInt32();
    if (version > StoredSkinVersion)
        throw EbsSkinError(Format("Skin version %d is not supported", version));
    // A frame picture: flag 1 for none, else flag 0 and its BMP file image.
    auto framePicture = [&payload]() -> TSurfacePtr {
        uint8_t flag;
        payload.ReadBuffer(&flag, 1);
        if (flag != 0)
            return nullptr;
        TBitmap picture;
        ReadSkinBitmap(&payload, &picture);
        return picture.Surface();
    };
    decoded->Picture = framePicture();
    decoded->InActivePicture = framePicture();
    decoded->Mask = framePicture();
    if (version == 2) {
        framePicture();
        framePicture();
    }
    int32_t count = payload.ReadInt32();
    // Every BMP file image takes at least 30 bytes.
    if (count < 0 || int64_t(count) * 30 > payload.Size() - payload.Position())
        throw EbsSkinError(Format("Skin data is damaged (picture count %d)", count));
    decoded->ActivePictures.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        TBitmap picture;
        ReadSkinBitmap(&payload, &picture);
        decoded->ActivePictures.push_back(picture.Surface());
    }
    int64_t at = payload.Position();
    decoded->Description.SetText(std::string(reinterpret_cast<const char*>(inflated.Data.get()) + at, size_t(payload.Size() - at)));
    // A description that cannot be read leaves the skin decoded: the load reads it again and says why.
    try {
        decoded->ReadTheDescription();
    } catch (...) {
    }
    return decoded;
}

} // namespace

namespace {

// What a file system entry that is no regular file is, as the refusal names it.
const char* NonRegularKind(mode_t Mode)
{
    if (S_ISDIR(Mode))
        return "a directory";
    if (S_ISFIFO(Mode))
        return "a FIFO";
    if (S_ISCHR(Mode))
        return "a character device";
    if (S_ISBLK(Mode))
        return "a block device";
    if (S_ISSOCK(Mode))
        return "a socket";
    return "a special file";
}

std::string SystemErrorText(int Err)
{
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    return strerror_r(Err, buf, sizeof buf);
}

} // namespace

void ReadSkinFile(const std::string& FileName, TMemoryStream& Into)
{
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError::CannotOpen(FileName, SystemErrorText(errno));
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw EFOpenError::CannotOpen(FileName, SystemErrorText(errno));
    if (!S_ISREG(st.st_mode))
        throw EFOpenError::CannotOpen(FileName, std::string("It is ") + NonRegularKind(st.st_mode) + ", not a regular file");
    Into.Clear();
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError();
        if (n == 0)
            break;
        Into.WriteBuffer(buffer, n);
    }
    Into.SetPosition(0);
}

void LoadSkinPicture(TBitmap* Picture, const std::string& FileName)
{
    TMemoryStream data;
    ReadSkinFile(FileName, data);
    Picture->LoadFromStream(&data);
}

void ReadSkinBitmap(TStream* Stream, TBitmap* Bitmap)
{
    // File header (14 bytes) and the size of the info header that follows it.
    uint8_t head[18];
    int64_t left = Stream->Size() - Stream->Position();
    if (left < int64_t(sizeof head) || Stream->Read(head, sizeof head) != int64_t(sizeof head))
        throw EInvalidGraphic::InvalidBitmap();
    uint32_t fileSize, infoSize;
    std::memcpy(&fileSize, head + 2, 4);
    std::memcpy(&infoSize, head + 14, 4);
    if (uint64_t(14) + infoSize > fileSize || int64_t(fileSize) > left)
        throw EInvalidGraphic::InvalidBitmap();
    // A payload in memory is decoded where it lies.
    const uint8_t* memory = nullptr;
    if (auto* m = dynamic_cast<TMemoryStream*>(Stream))
        memory = m->Memory();
    else if (auto* r = dynamic_cast<TReadOnlyMemoryStream*>(Stream))
        memory = r->Memory();
    if (memory) {
        const uint8_t* image = memory + (Stream->Position() - int64_t(sizeof head));
        Bitmap->SetSurface(DecodeBmp(image, fileSize));
        Stream->Seek(int64_t(fileSize) - int64_t(sizeof head), soCurrent);
        return;
    }
    std::vector<uint8_t> image(fileSize);
    std::memcpy(image.data(), head, sizeof head);
    Stream->ReadBuffer(image.data() + sizeof head, int64_t(fileSize) - int64_t(sizeof head));
    Bitmap->SetSurface(DecodeBmp(image.data(), image.size()));
}

// ---- TbsCompressedStoredSkin ----

TbsCompressedStoredSkin::TbsCompressedStoredSkin(TComponent* AOwner)
    : TComponent(AOwner), FCompressedStream(new TMemoryStream)
{
}

// A decoding started on another thread: the data it decodes, whether the thread or the component has
// taken it, and the thread's result.
struct TbsCompressedStoredSkin::TDecoding {
    std::vector<uint8_t> From;
    std::atomic<bool> Taken{false};
    std::promise<std::shared_ptr<TbsDecodedSkin>> Promise;
    std::future<std::shared_ptr<TbsDecodedSkin>> Result = Promise.get_future();
};

TbsCompressedStoredSkin::~TbsCompressedStoredSkin()
{
    EndDecoding();
    delete FCompressedStream;
}

// Component designing never happens at run time, so the file name setters only store the name.
void TbsCompressedStoredSkin::SetFileName(const std::string& Value)
{
    FFileName = Value;
}

void TbsCompressedStoredSkin::SetCompressedFileName(const std::string& Value)
{
    FCompressedFileName = Value;
}

void TbsCompressedStoredSkin::SetPayload(TMemoryStream& Payload)
{
    TMemoryStream packed;
    CompressStream(&Payload, &packed, 9);
    FCompressedStream->Clear();
    packed.SaveToStream(FCompressedStream);
    FCompressedStream->SetPosition(0);
}

void TbsCompressedStoredSkin::LoadFromIniFile(const std::string& AFileName)
{
    TMemoryStream text;
    ReadSkinFile(AFileName, text);
    TMemIniFile ini(AFileName);
    CheckSkinIni(&ini);

    FCompressedStream->Clear();
    std::string folder = ExtractFilePath(AFileName);
    TMemoryStream payload;
    payload.WriteInt32(StoredSkinVersion);
    TBitmap bitmap;
    for (std::string_view key : {"picture", "inactivepicture", "mask"}) {
        std::string name = ini.ReadString("PICTURES", key, "");
        TBitmap picture;
        if (!name.empty())
            LoadSkinPicture(&picture, folder + name);
        WritePayloadPicture(&payload, &picture);
    }
    TStringList names;
    ReadSkinStrings(&ini, "PICTURES", "activepictures", &names);
    payload.WriteInt32(names.Count());
    for (int i = 0; i < names.Count(); ++i) {
        TBitmap picture;
        LoadSkinPicture(&picture, folder + names.Strings(i));
        picture.SaveToStream(&payload);
    }
    payload.WriteBuffer(text.Memory(), text.Size());
    SetPayload(payload);
}

void TbsCompressedStoredSkin::LoadFromSkinData(TbsSkinData* ASkinData)
{
    if (!ASkinData || ASkinData->Empty)
        throw EbsSkinError("The skin is empty");
    TMemoryStream payload;
    payload.WriteInt32(StoredSkinVersion);
    WritePayloadPicture(&payload, ASkinData->FPicture);
    WritePayloadPicture(&payload, ASkinData->FInActivePicture);
    WritePayloadPicture(&payload, ASkinData->FMask);
    payload.WriteInt32(ASkinData->FActivePictures->Count());
    for (int i = 0; i < ASkinData->FActivePictures->Count(); ++i)
        ASkinData->FActivePictures->Items(i)->SaveToStream(&payload);
    TMemIniFile ini("");
    ASkinData->WriteSkinDescription(&ini);
    std::string text = DescriptionText(ini);
    payload.WriteBuffer(text.data(), int64_t(text.size()));
    FCompressedStream->Clear();
    SetPayload(payload);
}

void TbsCompressedStoredSkin::ReadLayout(TStream* Stream)
{
    FCompressedStream->Clear();
    FHeaderVersion = Stream->ReadInt32();
    if (FHeaderVersion > StoredSkinVersion)
        return;
    int32_t length = Stream->ReadInt32();
    // The length is checked against what the stream still holds before anything is allocated for it.
    if (length < 0 || int64_t(length) > Stream->Size() - Stream->Position())
        throw EReadError();
    if (length > 0) {
        FCompressedStream->SetSize(length);
        Stream->ReadBuffer(FCompressedStream->Memory(), length);
    }
    FCompressedStream->SetPosition(0);
    StartDecoding();
}

void TbsCompressedStoredSkin::LoadFromCompressFile(const std::string& AFileName)
{
    FCompressedStream->Clear();
    FHeaderVersion = 0;
    TMemoryStream file;
    ReadSkinFile(AFileName, file);
    ReadLayout(&file);
}

void TbsCompressedStoredSkin::LoadFromCompressStream(TStream* Stream)
{
    Stream->Seek(0, soBeginning);
    ReadLayout(Stream);
}

void TbsCompressedStoredSkin::SaveToCompressStream(TStream* Stream)
{
    Stream->WriteInt32(StoredSkinVersion);
    Stream->WriteInt32(int32_t(FCompressedStream->Size()));
    Stream->WriteBuffer(FCompressedStream->Memory(), FCompressedStream->Size());
}

void TbsCompressedStoredSkin::SaveToCompressFile(const std::string& AFileName)
{
    if (Empty())
        throw EbsSkinError("The skin is empty");
    TMemoryStream data;
    SaveToCompressStream(&data);
    data.SaveToFile(AFileName);
}

void TbsCompressedStoredSkin::DeCompressToStream(TMemoryStream*& S)
{
    DecompressStream(S, FCompressedStream, MaxPayloadSize);
}

void TbsCompressedStoredSkin::EndDecoding()
{
    if (FPending)
        FPending->Taken = true;
    FPending.reset();
    // A thread that has begun ends when its decoding is done; its result goes with it.
    if (FDecodingThread.joinable())
        FDecodingThread.join();
}

void TbsCompressedStoredSkin::StartDecoding()
{
    EndDecoding();
    const auto* data = static_cast<const uint8_t*>(FCompressedStream->Memory());
    const size_t size = size_t(FCompressedStream->Size());
    if (size == 0)
        return;
    // The thread decodes its own copy of the data: the component may change or go meanwhile.
    auto job = std::make_shared<TDecoding>();
    job->From.assign(data, data + size);
    try {
        FDecodingThread = std::thread([job] {
            if (job->Taken.exchange(true))
                return;
            try {
                job->Promise.set_value(DecodeStoredSkin(job->From.data(), job->From.size()));
            } catch (...) {
                job->Promise.set_exception(std::current_exception());
            }
        });
        FPending = std::move(job);
    } catch (const std::system_error&) {
        // No thread to be had: the skin is decoded when it is first needed.
    }
}

std::shared_ptr<TbsDecodedSkin> TbsCompressedStoredSkin::Decoded()
{
    const auto* data = static_cast<const uint8_t*>(FCompressedStream->Memory());
    const size_t size = size_t(FCompressedStream->Size());
    auto sameData = [data, size](const std::vector<uint8_t>& From) {
        return From.size() == size && (size == 0 || std::memcmp(From.data(), data, size) == 0);
    };
    if (FDecoded && sameData(FDecodedFrom))
        return FDecoded;
    if (FPending) {
        // The background decoding serves if it is of the data held now and the thread has begun it (one
        // not begun would only delay the decoding below); its failure is left to the decoding below, which
        // raises the error here.
        std::shared_ptr<TDecoding> job = std::move(FPending);
        if (sameData(job->From) && job->Taken.exchange(true)) {
            std::shared_ptr<TbsDecodedSkin> decoded;
            try {
                decoded = job->Result.get();
            } catch (...) {
            }
            if (decoded) {
                // The thread reads the data no more once its result is set.
                FDecodedFrom = std::move(job->From);
                FDecoded = std::move(decoded);
                return FDecoded;
            }
        }
        job->Taken = true;
    }
    FDecoded.reset();
    FDecodedFrom.clear();
    std::shared_ptr<TbsDecodedSkin> decoded = DecodeStoredSkin(data, size);
    FDecodedFrom.assign(data, data + size);
    FDecoded = std::move(decoded);
    return FDecoded;
}

void TbsCompressedStoredSkin::DefineProperties(TFiler& Filer)
{
    TComponent::DefineProperties(Filer);
    Filer.DefineBinaryProperty(
        "CompressedData",
        [this](TStream& Stream) {
            FCompressedStream->Clear();
            FCompressedStream->LoadFromStream(&Stream);
        },
        [this](TStream& Stream) { Stream.WriteBuffer(FCompressedStream->Memory(), FCompressedStream->Size()); },
        true);
}

// ---- the skin list ----

TbsSkinListItem::TbsSkinListItem(TCollection* Collection)
    : TCollectionItem(Collection), FSkin(new TbsCompressedStoredSkin(nullptr))
{
    FName = Format("bsSkin%d", Index());
}

TbsSkinListItem::~TbsSkinListItem()
{
    FSkin->Free();
}

void TbsSkinListItem::SetFileName(const std::string& Value)
{
    FFileName = Value;
}

void TbsSkinListItem::SetCompressedFileName(const std::string& Value)
{
    FCompressedFileName = Value;
}

TbsSkinListItems::TbsSkinListItems(TbsCompressedSkinList* ASkinList)
    : TCollection(CollectionItemClass<TbsSkinListItem>(), ASkinList), FSkinList(ASkinList)
{
}

TbsCompressedSkinList::TbsCompressedSkinList(TComponent* AOwner) : TComponent(AOwner), FSkins(new TbsSkinListItems(this))
{
    SetInsertNoticesMatter(false);
}

TbsCompressedSkinList::~TbsCompressedSkinList()
{
    delete FSkins;
}

void TbsCompressedSkinList::DefineProperties(TFiler& Filer)
{
    TComponent::DefineProperties(Filer);
    for (int i = 0; i < FSkins->Count(); ++i) {
        TbsCompressedStoredSkin* skin = FSkins->Items(i)->Skin();
        Filer.DefineBinaryProperty(
            "Skins[" + IntToStr(i) + "].Skin", [skin](TStream& Stream) { skin->LoadFromCompressStream(&Stream); },
            [skin](TStream& Stream) { skin->SaveToCompressStream(&Stream); }, true);
    }
}
