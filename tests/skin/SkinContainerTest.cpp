// The stored skin: its container layouts, the payload it packs and unpacks, the builders, and every
// damaged form of header, zlib data and payload (refused before anything large is allocated, the
// previous skin kept).
#include "SkinModelTestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

#include "SysUtils.h"
#include "bsDefaultSkin.h"
#include "SkinBytesSupport.h"
#include "bszlibcompress.h"

#include <zlib.h>

namespace {

// A payload: version, three flag-and-picture pairs (empty text: flag 1), the numbered pictures, the text.
std::string Payload(int32_t Version, const std::string& Picture, const std::vector<std::string>& Pictures,
                    const std::string& Text, const std::string& Extra = "")
{
    std::string p = Int32(Version);
    for (const std::string& pic : {Picture, std::string(), std::string()})
        p += pic.empty() ? std::string(1, '\1') : std::string(1, '\0') + pic;
    p += Extra;
    p += Int32(int32_t(Pictures.size()));
    for (const std::string& pic : Pictures)
        p += pic;
    return p + Text;
}

const std::string MiniText = "[VERSION]\r\n[PICTURES]\r\nactivepicturescount=1\r\n0=a.bmp\r\n[FORMINFO]\r\n"
                             "[SKINOBJECTS]\r\n[SKINCONTROLS]\r\ncount=1\r\n0=button:button\r\n"
                             "[button]\r\npictureindex=0\r\nskinrect=0,0,8,8\r\n";

// Loads a payload into a skin data component; returns the error text, "" on success.
std::string LoadPayload(TbsSkinData* SD, const std::string& PayloadBytes)
{
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    TMemoryStream s;
    std::string c = Container(Deflate(PayloadBytes, 1));
    s.WriteBuffer(c.data(), int64_t(c.size()));
    std::string error;
    try {
        stored->LoadFromCompressStream(&s);
        SD->LoadCompressedStoredSkin(stored);
    } catch (const std::exception& e) {
        error = e.what();
    }
    stored->Free();
    return error;
}

TEST(SkinContainer, TheSkinPropertyOfAnEmptyStoredSkinIsEightBytes)
{
    TbsCompressedSkinList* list = new TbsCompressedSkinList(nullptr);
    TbsSkinListItem* item = list->Skins()->Add();
    EXPECT_EQ(item->Name(), "bsSkin0");
    EXPECT_EQ(list->Skins()->Add()->Name(), "bsSkin1");
    EXPECT_EQ(item->DisplayName(), "bsSkin0");
    std::vector<uint8_t> bytes = TPropertyLoader::SaveBinary(list, "Skins[0].Skin");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Int32(3) + Int32(0));
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    item->Skin()->LoadFromCompressStream(&s);
    EXPECT_TRUE(item->Skin()->Empty());
    // A non-empty collection cannot be assigned item by item.
    TbsCompressedSkinList* other = new TbsCompressedSkinList(nullptr);
    EXPECT_THROW(other->SetSkins(list->Skins()), EConvertError);
    other->Free();
    list->Free();
}

TEST(SkinContainer, HeaderVersionsAndLengths)
{
    TSkinTemp t;
    std::string data = Deflate(Payload(3, "", {}, MiniText));
    struct TCase {
        std::string Bytes;
        bool Empty;
        const char* Error;      // of the stored skin's reader
        const char* LoadError;  // of TbsSkinData::LoadFromCompressedFile
    } cases[] = {
        {Container(data), false, "", ""},
        {Container(data, 2), false, "", ""},
        {Container(data, -7), false, "", ""},
        {Container(data, 4), true, "", "Skin version 4 is not supported"},
        {Container(""), true, "", "The skin is empty"},
        {Int32(3) + Int32(-1) + data, true, "Stream read error", "Stream read error"},
        {Int32(3) + Int32(0x7FFFFFFF) + data, true, "Stream read error", "Stream read error"},
        {Int32(3) + Int32(int32_t(data.size()) + 1) + data, true, "Stream read error", "Stream read error"},
        {Int32(3), true, "Stream read error", "Stream read error"},
    };
    for (const TCase& c : cases) {
        std::string file = t / "c.skn";
        WriteFileBytes(file, c.Bytes);
        TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
        std::string error;
        try {
            stored->LoadFromCompressFile(file);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(stored->Empty(), c.Empty);
        stored->Free();

        TbsSkinData* sd = new TbsSkinData(nullptr);
        error.clear();
        try {
            sd->LoadFromCompressedFile(file);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.LoadError);
        EXPECT_EQ(sd->Empty, !std::string(c.LoadError).empty());
        sd->Free();
    }
    TbsSkinData* sd = new TbsSkinData(nullptr);
    EXPECT_THROW(sd->LoadFromCompressedFile(t / "missing.skn"), EFOpenError);
    sd->Free();
}

TEST(SkinContainer, DamagedPayloadsAreRefusedAndTheLoadedSkinStays)
{
    std::string bmp = BmpBytes(8, 8, 24, 0x123456);
    std::string tiny = BmpBytes(2, 2, 24);
    auto withSize = [&](std::string b, uint32_t size) {
        std::memcpy(&b[2], &size, 4);
        return b;
    };
    std::string wide = bmp;
    int32_t w = 1000000;
    std::memcpy(&wide[18], &w, 4);
    std::string depth7 = bmp;
    depth7[28] = 7;
    std::string palette = BmpBytes(8, 8, 1);
    int32_t many = 1000000;
    std::memcpy(&palette[46], &many, 4);
    struct TCase {
        std::string Payload;
        const char* Error;
    } cases[] = {
        {Payload(4, "", {bmp}, MiniText), "Skin version 4 is not supported"},
        {Payload(3, "", {}, MiniText).replace(7, 4, Int32(-1)), "Skin data is damaged (picture count -1)"},
        {Payload(3, "", {}, MiniText).replace(7, 4, Int32(1000000000)), "Skin data is damaged (picture count 1000000000)"},
        {Payload(3, "", {withSize(bmp, 10)}, MiniText), "Bitmap image is not valid"},
        {Payload(3, "", {withSize(bmp, 100000)}, MiniText), "Bitmap image is not valid"},
        {Payload(3, "", {wide}, MiniText), "Bitmap image is not valid"},
        {Payload(3, "", {depth7}, MiniText), "Bitmap image is not valid"},
        {Payload(3, "", {palette}, MiniText), "Bitmap image is not valid"},
        {Payload(3, withSize(tiny, 30), {}, MiniText), "Bitmap image is not valid"},
        {Int32(3) + "\1\1", "Stream read error"},
        {"", "Stream read error"},
    };
    TbsSkinData* sd = new TbsSkinData(nullptr);
    ASSERT_EQ(LoadPayload(sd, Payload(3, "", {bmp}, MiniText)), "");
    ASSERT_EQ(sd->GetControlIndex("button"), 0);
    TbsDataSkinControl* entry = sd->CtrlList->Items(0);
    for (const TCase& c : cases) {
        EXPECT_EQ(LoadPayload(sd, c.Payload), c.Error);
        // The previous skin, the very same entries, stays.
        EXPECT_FALSE(sd->Empty);
        EXPECT_FALSE(sd->ChangeSkinDataProcess);
        ASSERT_EQ(sd->CtrlList->Count(), 1);
        EXPECT_EQ(sd->CtrlList->Items(0), entry);
        EXPECT_EQ(sd->FActivePictures->Count(), 1);
    }
    sd->Free();
}

TEST(SkinContainer, PayloadVersionsAndAPayloadEndingAfterItsPictures)
{
    std::string bmp = BmpBytes(8, 8, 24);
    std::string pair = std::string(1, '\0') + BmpBytes(3, 3, 24);
    TbsSkinData* sd = new TbsSkinData(nullptr);
    // Version 2 carries two more flag-and-picture pairs, read and dropped.
    ASSERT_EQ(LoadPayload(sd, Payload(2, bmp, {bmp}, MiniText, pair + pair)), "");
    EXPECT_EQ(sd->FPicture->Width(), 8);
    EXPECT_EQ(sd->FActivePictures->Count(), 1);
    EXPECT_EQ(sd->CtrlList->Count(), 1);
    for (int32_t v : {1, 0, -5}) {
        ASSERT_EQ(LoadPayload(sd, Payload(v, "", {bmp, bmp}, MiniText)), "") << v;
        EXPECT_EQ(sd->FActivePictures->Count(), 2);
    }
    ASSERT_EQ(LoadPayload(sd, Payload(3, bmp, {bmp}, "")), "");
    EXPECT_FALSE(sd->Empty);
    EXPECT_EQ(sd->CtrlList->Count(), 0);
    EXPECT_EQ(sd->ObjectList->Count(), 0);
    EXPECT_EQ(sd->FActivePictures->Count(), 1);
    sd->Free();
}

// The checksum of the inflated payload is zlib's, for any length, start value and byte values.
TEST(SkinContainer, TheAdlerChecksumIsZlibs)
{
    std::vector<uint8_t> bytes(70000);
    uint32_t seed = 12345;
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245 + 12345;
        b = uint8_t(seed >> 24);
    }
    std::vector<uint8_t> full(70000, 0xFF);
    for (const std::vector<uint8_t>* data : {&bytes, &full})
        for (size_t size : {size_t(0), size_t(1), size_t(31), size_t(32), size_t(33), size_t(5551), size_t(5552),
                            size_t(5553), size_t(11104), size_t(69999)})
            for (uint32_t start : {1u, 0xFFF0FFF0u, 0x12345678u}) {
                const uint8_t* p = data->data() + (size % 3);
                EXPECT_EQ(Adler32(start, p, size), uint32_t(adler32_z(start, p, size))) << size << " " << start;
            }
}

TEST(SkinContainer, DamagedZlibDataAndTheInflationLimit)
{
    std::string good = Deflate(Payload(3, "", {}, MiniText));
    std::string flipped = good;
    flipped[flipped.size() - 1] ^= 0x55;
    // Stored (level 0) data: a changed byte leaves a well-formed stream that only its check value refuses.
    std::string stored = Deflate(Payload(3, "", {}, MiniText), 0);
    stored[stored.size() / 2] ^= 0x01;
    std::string zeros = Deflate(std::string(size_t(70) << 20, '\0'), 1);
    // A header asking for a preset dictionary (there is none to give).
    const std::string dictionary("\x78\xBB\x00\x00\x00\x01\x03\x00\x00\x00\x00\x01", 12);
    struct TCase {
        std::string Data;
        const char* Error;
    } cases[] = {
        {good.substr(0, good.size() / 2), "compression error"},
        {good.substr(0, good.size() - 2), "compression error"},
        {flipped, "compression error"},
        {stored, "compression error"},
        {"garbage that is not zlib", "compression error"},
        {dictionary, "compression error"},
        {zeros, "Decompressed data exceeds the limit"},
    };
    for (const TCase& c : cases) {
        TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
        TMemoryStream s;
        std::string bytes = Container(c.Data);
        s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        stored->LoadFromCompressStream(&s);
        TbsSkinData* sd = new TbsSkinData(nullptr);
        try {
            sd->LoadCompressedStoredSkin(stored);
            ADD_FAILURE() << c.Error;
        } catch (const EDecompressionError& e) {
            EXPECT_STREQ(e.what(), c.Error);
        }
        EXPECT_TRUE(sd->Empty);
        sd->Free();
        stored->Free();
    }
}

TEST(SkinContainer, BuildingFromAFolderKeepsTheFilesTextAndFlagsEmptyPictures)
{
    TSkinTemp t;
    std::string ini = WriteMiniSkin(t.Path());
    std::string text = ReadFileBytes(ini);
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    stored->LoadFromIniFile(ini);
    TMemoryStream* payload = new TMemoryStream;
    stored->DeCompressToStream(payload);
    std::string p(reinterpret_cast<const char*>(payload->Memory()), size_t(payload->Size()));
    delete payload;
    EXPECT_EQ(p.substr(0, 4), Int32(3));
    EXPECT_EQ(p[4], '\0'); // the frame picture follows
    std::string frame = BmpBytes(40, 30, 24, 0x336699);
    EXPECT_EQ(p.substr(5, frame.size()), frame);
    size_t at = 5 + frame.size();
    EXPECT_EQ(p[at], '\1'); // no inactive picture
    EXPECT_EQ(p[at + 1], '\0');
    std::string mask = BmpBytes(40, 30, 1, 0);
    at += 2 + mask.size();
    EXPECT_EQ(p.substr(at, 4), Int32(2));
    EXPECT_EQ(p.substr(p.size() - text.size()), text); // comments and key order included

    // The file form of the container, and a stored skin read back from it.
    stored->SaveToCompressFile(t / "s.skn");
    std::string file = ReadFileBytes(t / "s.skn");
    EXPECT_EQ(file.substr(0, 4), Int32(3));
    EXPECT_EQ(file.size(), 8 + size_t(stored->CompressedStream()->Size()));
    EXPECT_EQ(Inflate(file.substr(8)), p);

    // A description lacking a section leaves the stored skin as it was.
    WriteFileBytes(t / "bad.ini", "[VERSION]\r\n[PICTURES]\r\n[FORMINFO]\r\n[SKINOBJECTS]\r\n");
    try {
        stored->LoadFromIniFile(t / "bad.ini");
        ADD_FAILURE();
    } catch (const EbsSkinError& e) {
        EXPECT_STREQ(e.what(), "Skin description lacks section [SKINCONTROLS]");
    }
    EXPECT_EQ(ReadFileBytes(t / "s.skn"), file);
    EXPECT_FALSE(stored->Empty());
    stored->Free();

    TbsCompressedStoredSkin* empty = new TbsCompressedStoredSkin(nullptr);
    EXPECT_THROW(empty->SaveToCompressFile(t / "e.skn"), EbsSkinError);
    EXPECT_FALSE(FileExists(t / "e.skn"));
    empty->Free();
}

TEST(SkinContainer, BuildingFromALoadedSkinCarriesTheWrittenDescription)
{
    TSkinTemp t;
    TbsSkinData* sd = new TbsSkinData(nullptr);
    sd->LoadFromFile(WriteMiniSkin(t.Path()));
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    stored->LoadFromSkinData(sd);
    TMemoryStream* payload = new TMemoryStream;
    stored->DeCompressToStream(payload);
    std::string p(reinterpret_cast<const char*>(payload->Memory()), size_t(payload->Size()));
    delete payload;
    TMemIniFile ini("");
    sd->WriteSkinDescription(&ini);
    std::string text = IniText(&ini);
    EXPECT_EQ(p.substr(p.size() - text.size()), text);
    EXPECT_EQ(text.find("; a test skin"), std::string::npos);

    // Loading it back gives the same pictures and the same description.
    TbsSkinData* back = new TbsSkinData(nullptr);
    back->LoadCompressedStoredSkin(stored);
    EXPECT_EQ(back->FActivePictures->Count(), 2);
    EXPECT_EQ(back->FActivePictures->Items(1)->Width(), 32);
    EXPECT_EQ(back->FMask->PixelFormat(), pf1bit);
    TMemIniFile again("");
    back->WriteSkinDescription(&again);
    EXPECT_EQ(IniText(&again), text);
    sd->SaveToCompressedFile(t / "x.skn");
    back->LoadFromCompressedFile(t / "x.skn");
    EXPECT_EQ(back->GetControlIndex("listbox"), 1);

    TbsSkinData* blank = new TbsSkinData(nullptr);
    EXPECT_THROW(stored->LoadFromSkinData(blank), EbsSkinError);
    EXPECT_THROW(blank->SaveToCompressedFile(t / "y.skn"), EbsSkinError);
    EXPECT_FALSE(FileExists(t / "y.skn"));
    blank->Free();
    back->Free();
    stored->Free();
    sd->Free();
}

TEST(SkinContainer, CompressionHelpersGiveLevelNineZlibData)
{
    std::string text(50000, 'a');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = char('a' + i % 23);
    std::string z = Deflate(text);
    EXPECT_EQ(uint8_t(z[0]), 0x78);
    EXPECT_EQ(uint8_t(z[1]), 0xDA); // maximum compression
    EXPECT_EQ(Inflate(z), text);
    TMemoryStream in, out;
    in.WriteBuffer(z.data(), int64_t(z.size()));
    EXPECT_THROW(DecompressStream(&out, &in, 1000), EDecompressionError);
}

// Two small stored skins' data: one picture and a control "button"; no frame, two pictures and "other".
std::pair<std::string, std::string> TwoMiniSkins()
{
    const std::string first = Deflate(Payload(3, BmpBytes(8, 8, 24, 0x336699), {BmpBytes(8, 8, 24, 0x123456)}, MiniText), 1);
    std::string otherText = MiniText;
    for (std::string from : {"0=button:", "[button]"})
        otherText.replace(otherText.find(from), from.size(), from == "[button]" ? "[other]" : "0=other:");
    return {first, Deflate(Payload(3, "", {BmpBytes(4, 4, 24), BmpBytes(4, 4, 24)}, otherText), 1)};
}

// One stored skin loaded into several skin datas is decoded once, yet every skin data owns its pictures
// and entries; the decoded form follows each change of the compressed data, also one made straight through
// CompressedStream().
TEST(SkinContainer, SkinDatasLoadedFromOneStoredSkinShareNothing)
{
    const auto [first, second] = TwoMiniSkins();
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    auto setContainer = [&](const std::string& Data) {
        TMemoryStream s;
        std::string c = Container(Data);
        s.WriteBuffer(c.data(), int64_t(c.size()));
        stored->LoadFromCompressStream(&s);
    };
    auto setStream = [&](const std::string& Data) {
        stored->CompressedStream()->Clear();
        stored->CompressedStream()->WriteBuffer(Data.data(), int64_t(Data.size()));
    };
    auto pixel = [](TbsSkinData* SD) { return SD->FActivePictures->Items(0)->ScanLine(0)[0]; };

    setContainer(first);
    TbsSkinData* a = new TbsSkinData(nullptr);
    TbsSkinData* b = new TbsSkinData(nullptr);
    a->LoadCompressedStoredSkin(stored);
    b->LoadCompressedStoredSkin(stored);
    EXPECT_EQ(stored->Decoded(), stored->Decoded());
    ASSERT_EQ(b->FActivePictures->Count(), 1);
    ASSERT_EQ(b->CtrlList->Count(), 1);
    EXPECT_NE(a->FPicture->Surface(), b->FPicture->Surface());
    EXPECT_NE(a->FActivePictures->Items(0)->Surface(), b->FActivePictures->Items(0)->Surface());
    EXPECT_NE(a->FPicture->Surface(), stored->Decoded()->Picture);
    // Each load's pictures are surfaces of their own over the decoded pixels, copied when first written.
    for (TbsSkinData* SD : {a, b}) {
        EXPECT_TRUE(SD->FPicture->Surface()->SharesPixels());
        EXPECT_TRUE(SD->FActivePictures->Items(0)->Surface()->SharesPixels());
        EXPECT_EQ(std::as_const(*SD->FPicture->Surface()).Bits(), std::as_const(*stored->Decoded()->Picture).Bits());
    }
    EXPECT_EQ(pixel(b), 0x56);
    // Changing, then freeing one leaves the other and every later load as loaded.
    a->FActivePictures->Items(0)->ScanLine(0)[0] = 0xEE;
    a->FPicture->Canvas()->FillRect(TRect{0, 0, 8, 8});
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, b->FPicture->Handle());
    PatBlt(dc, 0, 1, 8, 7, BLACKNESS);
    SelectObject(dc, old);
    DeleteDC(dc);
    a->CtrlList->Items(0)->SkinRect = TRect{1, 2, 3, 4};
    a->Free();
    EXPECT_EQ(pixel(b), 0x56);
    EXPECT_EQ(b->FPicture->ScanLine(0)[0], 0x99);
    EXPECT_EQ(b->CtrlList->Items(0)->SkinRect, (TRect{0, 0, 8, 8}));
    TbsSkinData* c = new TbsSkinData(nullptr);
    c->LoadCompressedStoredSkin(stored);
    EXPECT_EQ(pixel(c), 0x56);
    EXPECT_EQ(c->FPicture->ScanLine(0)[0], 0x99);
    EXPECT_EQ(c->FPicture->Surface()->GetPixelBGRA(3, 5), 0x336699u);
    EXPECT_EQ(b->FPicture->Surface()->GetPixelBGRA(3, 5), 0u);
    EXPECT_EQ(c->CtrlList->Items(0)->SkinRect, (TRect{0, 0, 8, 8}));
    // As in any ini, the first section of a name and the first key in it win, whatever their case.
    setContainer(Deflate(Payload(3, "", {BmpBytes(4, 4, 24)},
                                 MiniText + "SkinRect=7,7,7,7\r\n[BUTTON]\r\nskinrect=5,5,5,5\r\nPictureIndex=3\r\n"), 1));
    c->LoadCompressedStoredSkin(stored);
    EXPECT_EQ(c->CtrlList->Items(0)->SkinRect, (TRect{0, 0, 8, 8}));
    EXPECT_EQ(c->CtrlList->Items(0)->PictureIndex, 0);

    // New data, read as a container or written into the stream, is decoded anew.
    setContainer(second);
    c->LoadCompressedStoredSkin(stored);
    EXPECT_EQ(c->FActivePictures->Count(), 2);
    EXPECT_EQ(c->GetControlIndex("other"), 0);
    EXPECT_TRUE(c->FPicture->Empty());
    setStream(first);
    c->LoadCompressedStoredSkin(stored);
    EXPECT_EQ(c->FActivePictures->Count(), 1);
    EXPECT_EQ(c->GetControlIndex("button"), 0);
    // Damaged data of the same length is refused, not served from the earlier decoding.
    std::string damaged = first;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    setStream(damaged);
    EXPECT_THROW(c->LoadCompressedStoredSkin(stored), Exception);
    EXPECT_EQ(c->GetControlIndex("button"), 0);
    setStream(second);
    c->LoadCompressedStoredSkin(stored);
    EXPECT_EQ(c->GetControlIndex("other"), 0);
    b->Free();
    c->Free();
    stored->Free();
}

// A stored skin starts decoding its data on another thread as soon as it reads it. That decoding serves a
// load only if the data is still what it read; its failure is raised by the load, as the load's own
// decoding would raise it; a stored skin freed before any load waits for it and goes.
TEST(SkinContainer, TheDecodingStartedAtReadingServesOnlyTheDataItRead)
{
    const auto [first, second] = TwoMiniSkins();
    std::string damaged = first;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    auto read = [](TbsCompressedStoredSkin* Stored, const std::string& Data) {
        TMemoryStream s;
        std::string c = Container(Data);
        s.WriteBuffer(c.data(), int64_t(c.size()));
        Stored->LoadFromCompressStream(&s);
    };
    auto write = [](TbsCompressedStoredSkin* Stored, const std::string& Data) {
        Stored->CompressedStream()->Clear();
        Stored->CompressedStream()->WriteBuffer(Data.data(), int64_t(Data.size()));
    };
    auto errorOf = [](TbsSkinData* SD, TbsCompressedStoredSkin* Stored) {
        try {
            SD->LoadCompressedStoredSkin(Stored);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    TbsSkinData* sd = new TbsSkinData(nullptr);
    // Read one skin, then hold another before the first load: the load has the one held.
    read(stored, first);
    write(stored, second);
    EXPECT_EQ(errorOf(sd, stored), "");
    EXPECT_EQ(sd->GetControlIndex("other"), 0);
    EXPECT_EQ(sd->FActivePictures->Count(), 2);
    // Damaged data read: the load raises what a load decoding it itself raises.
    write(stored, damaged);
    const std::string expected = errorOf(sd, stored);
    EXPECT_NE(expected, "");
    read(stored, first);
    read(stored, damaged);
    EXPECT_EQ(errorOf(sd, stored), expected);
    EXPECT_EQ(sd->GetControlIndex("other"), 0);
    // Damaged data read, good data held before the load: the good data loads.
    read(stored, damaged);
    write(stored, first);
    EXPECT_EQ(errorOf(sd, stored), "");
    EXPECT_EQ(sd->GetControlIndex("button"), 0);
    EXPECT_EQ(sd->FPicture->Surface()->GetPixelBGRA(3, 5), 0x336699u);
    // Loaded at once after each reading, whether the thread has begun the decoding (and is waited for) or
    // not (and the load decodes itself): the load has the skin read.
    for (int i = 0; i < 16; ++i) {
        read(stored, i % 2 ? first : second);
        EXPECT_EQ(errorOf(sd, stored), "");
        EXPECT_EQ(sd->GetControlIndex(i % 2 ? "button" : "other"), 0) << i;
    }
    sd->Free();
    // Freed while its decoding may still run.
    for (int i = 0; i < 8; ++i)
        read(stored, i % 2 ? first : second);
    stored->Free();
}

// The description of a stored skin is read once, by its decoding; every load takes a copy of what that
// reading gave. Each copy must equal a reading of its own: every entry of every kind, the values written
// and the alpha images (here with a full layered frame, so that the caption buttons have them).
TEST(SkinContainer, EveryLoadOfAStoredSkinHoldsWhatReadingItsDescriptionGives)
{
    // The default skin's description and pictures as files, taken from its payload as it stands.
    TSkinTemp t;
    TbsCompressedStoredSkin* source = new TbsCompressedStoredSkin(nullptr);
    source->LoadFromCompressFile(DefaultSknPath());
    std::shared_ptr<TbsDecodedSkin> decoded = source->Decoded();
    TStringList lines;
    decoded->Description.GetStrings(&lines);
    TMemIniFile description("");
    description.SetStrings(&lines);
    for (const char* key : {"pictureindex", "maskpictureindex", "fullborder"})
        description.WriteString("LAYERFRAME", key, std::string(key) == "fullborder" ? "1" : "0");
    description.GetStrings(&lines);
    lines.SetLineBreak("\r\n");
    std::filesystem::create_directory(t / "skin");
    WriteFileBytes(t / "skin/skin.ini", lines.Text());
    auto savePicture = [&](const TSurfacePtr& Surface, const std::string& Name) {
        ASSERT_FALSE(Name.empty());
        TBitmap picture;
        picture.SetSurface(Surface->Clone());
        picture.SaveToFile(t / ("skin/" + Name));
    };
    savePicture(decoded->Picture, description.ReadString("PICTURES", "picture", ""));
    savePicture(decoded->Mask, description.ReadString("PICTURES", "mask", ""));
    ASSERT_EQ(decoded->InActivePicture, nullptr);
    for (size_t i = 0; i < decoded->ActivePictures.size(); ++i)
        savePicture(decoded->ActivePictures[i], description.ReadString("PICTURES", IntToStr(int(i)), ""));
    decoded.reset();
    source->Free();

    TbsSkinData* read = new TbsSkinData(nullptr);
    read->LoadFromFile(t / "skin/skin.ini");
    TMemIniFile readIni("");
    read->WriteSkinDescription(&readIni);
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    stored->LoadFromIniFile(t / "skin/skin.ini");

    auto sameImage = [](TbsBitmap* A, TbsBitmap* B) {
        if (!A || !B)
            return A == B;
        if (A->Width() != B->Width() || A->Height() != B->Height() || A->AlphaBlend() != B->AlphaBlend())
            return false;
        for (int y = 0; y < A->Height(); ++y)
            if (!std::equal(A->GetRowPtr(y), A->GetRowPtr(y) + A->Width(), B->GetRowPtr(y)))
                return false;
        return true;
    };
    int alphaImages = 0;
    for (int i = 0; i < read->ObjectList->Count(); ++i)
        if (auto* b = dynamic_cast<TbsDataSkinButton*>(read->ObjectList->Items(i)); b && b->FAlphaNormalImage)
            ++alphaImages;
    EXPECT_GT(alphaImages, 0);
    ASSERT_NE(read->LayerFrame->FSourceBitmap, nullptr);
    ASSERT_GT(read->CtrlList->Count(), 20);

    // The decoding has read the description before any load; the loads copy that reading.
    TbsSkinData* decodedRead = stored->Decoded()->ReadDescription.get();
    ASSERT_NE(decodedRead, nullptr);
    TbsSkinData* loads[] = {new TbsSkinData(nullptr), new TbsSkinData(nullptr)};
    for (TbsSkinData* sd : loads) {
        sd->LoadCompressedStoredSkin(stored);
        EXPECT_EQ(stored->Decoded()->ReadDescription.get(), decodedRead);
        TMemIniFile ini("");
        sd->WriteSkinDescription(&ini);
        EXPECT_EQ(IniText(&ini), IniText(&readIni));
        EXPECT_TRUE(sameImage(sd->LayerFrame->FSourceBitmap, read->LayerFrame->FSourceBitmap));
        EXPECT_NE(sd->LayerFrame->FSourceBitmap, read->LayerFrame->FSourceBitmap);
        ASSERT_EQ(sd->ObjectList->Count(), read->ObjectList->Count());
        for (int i = 0; i < read->ObjectList->Count(); ++i) {
            TbsDataSkinObject* mine = sd->ObjectList->Items(i);
            TbsDataSkinObject* theirs = read->ObjectList->Items(i);
            EXPECT_EQ(mine->ClassInfo(), theirs->ClassInfo()) << theirs->IDName;
            if (auto* b = dynamic_cast<TbsDataSkinStdButton*>(theirs)) {
                auto* c = dynamic_cast<TbsDataSkinStdButton*>(mine);
                ASSERT_NE(c, nullptr);
                TbsBitmap* TbsDataSkinStdButton::* const images[] = {
                    &TbsDataSkinStdButton::FAlphaNormalImage,        &TbsDataSkinStdButton::FAlphaActiveImage,
                    &TbsDataSkinStdButton::FAlphaDownImage,          &TbsDataSkinStdButton::FAlphaInActiveImage,
                    &TbsDataSkinStdButton::FAlphaRestoreNormalImage, &TbsDataSkinStdButton::FAlphaRestoreActiveImage,
                    &TbsDataSkinStdButton::FAlphaRestoreDownImage,   &TbsDataSkinStdButton::FAlphaInActiveRestoreImage};
                for (auto image : images) {
                    EXPECT_TRUE(sameImage(c->*image, b->*image)) << b->IDName;
                    EXPECT_TRUE(!(c->*image) || c->*image != b->*image);
                }
            }
        }
        ASSERT_EQ(sd->CtrlList->Count(), read->CtrlList->Count());
        for (int i = 0; i < read->CtrlList->Count(); ++i)
            EXPECT_EQ(sd->CtrlList->Items(i)->ClassInfo(), read->CtrlList->Items(i)->ClassInfo());
    }
    // The two loads own their entries and alpha images.
    EXPECT_NE(loads[0]->CtrlList->Items(0), loads[1]->CtrlList->Items(0));
    EXPECT_NE(loads[0]->LayerFrame->FSourceBitmap, loads[1]->LayerFrame->FSourceBitmap);
    for (TbsSkinData* sd : loads)
        sd->Free();
    stored->Free();
    read->Free();
}

// A description that cannot be read is read again, and refused again, at every load of its stored skin.
TEST(SkinContainer, ADescriptionThatFailsIsRefusedAtEveryLoad)
{
    std::string text = MiniText;
    text.replace(text.find("skinrect=0,0,8,8"), 16, "skinrect=0,0,8");
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    TMemoryStream s;
    std::string c = Container(Deflate(Payload(3, "", {BmpBytes(4, 4, 24)}, text), 1));
    s.WriteBuffer(c.data(), int64_t(c.size()));
    stored->LoadFromCompressStream(&s);
    // The decoding leaves it unread; every load reads it and raises the error.
    EXPECT_EQ(stored->Decoded()->ReadDescription, nullptr);
    TbsSkinData* sd = new TbsSkinData(nullptr);
    for (int load = 0; load < 2; ++load) {
        try {
            sd->LoadCompressedStoredSkin(stored);
            ADD_FAILURE() << load;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "'' is not a valid integer value");
        }
        EXPECT_TRUE(sd->Empty);
        EXPECT_EQ(stored->Decoded()->ReadDescription, nullptr);
    }
    sd->Free();
    stored->Free();
}

TEST(SkinContainer, TheEmbeddedDefaultSkinIsTheDrawnContainer)
{
    std::span<const uint8_t> bytes = DefaultSkinData();
    std::string file = ReadFileBytes(DefaultSknPath());
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file);
}

} // namespace
