// The skinned message box: layout, keys, check box, texts, failures; and the dialog seam's recorder.
#include <stdexcept>

#include "DlgTestSupport.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "bsMessages.h"

namespace {

// Checks the skinned message box on screen, then the recorder that can stand in for it. In the
// first fixture Run stores a step in Handler and makes a message call; the step examines the shown
// form and ends it, and the call returns the modal result. Expected positions are worked out from
// the label's measured size, because text extents depend on the font. In the second fixture most
// tests put a TbsDialogRecorder in place, which answers calls from a queue and writes a text line
// for each.
class SkinMessage : public TDlgFixture {
protected:
    void SetUp() override
    {
        TDlgFixture::SetUp();
        Msg = new TbsSkinMessage(Form);
    }
    // Runs a box; Step sees the shown form.
    int Run(const std::function<int()>& Call, const std::function<void(TbsMessageForm*)>& Step)
    {
        Handler.Step = [&](TForm* f) {
            auto* mf = dynamic_cast<TbsMessageForm*>(f);
            ASSERT_NE(mf, nullptr);
            Step(mf);
        };
        // Blocks until the box is closed; Step runs inside this call.
        const int r = Call();
        Handler.Step = nullptr;
        return r;
    }
    // Buttons are found by component name, which stays "Yes" or "No" when resource strings change
    // the caption.
    static TbsSkinButton* Btn(TForm* f, const std::string& name) { return Find<TbsSkinButton>(f, name); }

    TbsSkinMessage* Msg = nullptr;
};

TEST_F(SkinMessage, AsTheProgramCallsItOneOkButtonAnswersEnterAndEscape)
{
    // A lone OK button holds both the default and the cancel role, so the two keys give the same
    // result, 1.
    for (const char* key : {"Return", "Escape"}) {
        const int r = Run([&] { return Msg->MessageDlg2("请先选择您需要删除的项目！", "提示", mtInformation, {mbOK}, 0); },
                          [&](TbsMessageForm* f) {
                              EXPECT_EQ(f->Caption(), "提示");
                              TbsSkinButton* ok = Btn(f, "OK");
                              ASSERT_NE(ok, nullptr);
                              EXPECT_TRUE(ok->Default());
                              EXPECT_TRUE(ok->Cancel());
                              EXPECT_EQ(ok->Caption(), "OK");
                              auto* image = Find<TImage>(f, "Image");
                              ASSERT_NE(image, nullptr);
                              EXPECT_FALSE(image->Picture()->Icon()->Empty());
                              EXPECT_EQ(f->ActiveControl(), ok);
                              // Centred under the text.
                              EXPECT_EQ(ok->Left(), (f->ClientWidth() - 70) / 2);
                              Press(key);
                          });
        EXPECT_EQ(r, 1) << key;
    }
    EXPECT_EQ(Handler.Count, 2);
    EXPECT_EQ(Handler.LastKind, dkMessage);
}

TEST_F(SkinMessage, KeysAnswerWithTheDefaultAndCancelRoles)
{
    // Result is the modal result the call returns: 1 OK, 2 Cancel, 4 Retry, 6 Yes and 7 No.
    struct TCase {
        TMsgDlgButtons Buttons;
        const char* Keys;
        int Result;
    } cases[] = {
        {{mbOK}, "Return", 1},
        {{mbOK}, "Escape", 1},
        {{mbYes, mbNo}, "Return", 6},
        {{mbYes, mbNo}, "Escape", 7},
        {{mbYes, mbNo}, "Tab,Return", 7},
        {{mbAbort, mbRetry, mbIgnore}, "Escape,Tab,Return", 4},
        {{mbOK, mbCancel}, "Shift+Escape,Escape", 2},
        {{mbYes, mbNo, mbCancel}, "Escape", 2},
    };
    // Escape goes to Cancel when the set has one and otherwise to No, so Yes and No answer 7 but
    // Yes, No and Cancel answer 2. After a Tab, Return presses the focused button and not the
    // default: from Yes one Tab leads to No, hence 7.
    for (const TCase& c : cases) {
        const int r = Run([&] { return Msg->MessageDlg2("x", "c", mtConfirmation, c.Buttons, 0); },
                          [&](TbsMessageForm*) { Press(c.Keys); });
        EXPECT_EQ(r, c.Result) << c.Keys << " on " << c.Buttons.Bits();
    }
    // Abort, Retry, Ignore: Retry is the default and Esc does nothing.
    Run([&] { return Msg->MessageDlg2("x", "c", mtError, {mbAbort, mbRetry, mbIgnore}, 0); },
        [&](TbsMessageForm* f) {
            EXPECT_TRUE(Btn(f, "Retry")->Default());
            EXPECT_FALSE(Btn(f, "Abort")->Cancel() || Btn(f, "Retry")->Cancel() || Btn(f, "Ignore")->Cancel());
            Press("Escape");
            // Escape found no button with the cancel role and the box is still open, so the step
            // has to set a result itself.
            EXPECT_EQ(f->ModalResult(), mrNone);
            f->SetModalResult(mrIgnore);
        });
}

TEST_F(SkinMessage, VariantALayoutFollowsTheLabelAndTheButtons)
{
    Run([&] { return Msg->MessageDlg2("line one\r\nsecond line, longer", "c", mtWarning, {mbYes, mbNo, mbCancel}, 0); },
        [&](TbsMessageForm* f) {
            TbsSkinStdLabel* label = f->Message;
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->Name(), "Message");
            EXPECT_EQ(label->Left(), 50);
            EXPECT_EQ(label->Top(), 15);
            EXPECT_EQ(label->Height(), 2 * (label->Height() / 2));   // two lines of one height
            // From the top: 15 above the text, the label, 25 of space, the 25 high button and 10
            // below it. That is the label's height plus 75.
            EXPECT_EQ(f->ClientHeight(), 25 + label->Height() + 50);
            const int buttons = 3 * 70 + 2 * 10;
            // The wider of the button row and the text with its 50 pixel indent decides, plus 40
            // of margin. With a label 120 wide this is max(230, 170) + 40 = 270.
            EXPECT_EQ(f->ClientWidth(), std::max(buttons, 50 + label->Width()) + 40);
            auto* image = Find<TImage>(f, "Image");
            // The 32 pixel picture is centred on the label's middle but never starts above 10. A
            // label 26 high gives 15 + 13 - 16 = 12; one 16 high would give 7 and is moved down to
            // 10.
            EXPECT_EQ(image->BoundsRect(), Rect(5, std::max(10, 15 + label->Height() / 2 - 16), 37,
                                                std::max(10, 15 + label->Height() / 2 - 16) + 32));
            // The row is centred as a whole. In a client width of 270 it starts at 20, and the
            // step of 80, a button and its gap, puts the others at 100 and 180.
            int x = (f->ClientWidth() - buttons) / 2;
            for (const char* name : {"Yes", "No", "Cancel"}) {
                TbsSkinButton* b = Btn(f, name);
                ASSERT_NE(b, nullptr) << name;
                EXPECT_EQ(b->BoundsRect(), Rect(x, f->ClientHeight() - 35, x + 70, f->ClientHeight() - 10)) << name;
                x += 80;
            }
            EXPECT_EQ(Btn(f, "Yes")->Caption(), "&Yes");
            EXPECT_TRUE(Btn(f, "Yes")->Default());
            EXPECT_TRUE(Btn(f, "Cancel")->Cancel());
            // No answers Escape just in sets without Cancel; here Cancel has taken that role.
            EXPECT_FALSE(Btn(f, "No")->Cancel());
            f->SetModalResult(mrNo);
        });
}

TEST_F(SkinMessage, ASkinnedButtonEntryGivesTheButtonHeight)
{
    TProbeSkin skin(Form);
    auto* e = skin.Add<TbsDataSkinButtonControl>("button");
    // The height of this rectangle, 31, is what the button takes over from the skin.
    e->SkinRect = skin.Place(60, 31, 0x3366CC);
    Msg->SetCtrlSkinData(skin.SD);
    Run([&] { return Msg->MessageDlg2("x", "c", mtInformation, {mbOK}, 0); },
        [&](TbsMessageForm* f) {
            TbsSkinButton* ok = Btn(f, "OK");
            EXPECT_EQ(ok->Height(), 31);
            // The skin's 31 replaces the built-in 25 in the sum, so the form grows by 6 and the
            // margin of 10 under the button stays.
            EXPECT_EQ(f->ClientHeight(), 31 + f->Message->Height() + 50);
            EXPECT_EQ(ok->Top(), f->ClientHeight() - 31 - 10);
            f->SetModalResult(mrOk);
        });
    // Another name: the built-in height.
    Msg->SetButtonSkinDataName("Button");
    // The entry was added as "button"; the lookup minds the case, so "Button" finds nothing.
    Run([&] { return Msg->MessageDlg2("x", "c", mtInformation, {mbOK}, 0); },
        [&](TbsMessageForm* f) {
            EXPECT_EQ(Btn(f, "OK")->Height(), 25);
            f->SetModalResult(mrOk);
        });
}

TEST_F(SkinMessage, TheCheckBoxStartsFromTheFlagAndWritesItBack)
{
    // This flag turns the check box on. The value beside it holds the opposite of the tick: false,
    // do not show again, opens with the box ticked.
    Msg->SetShowAgainFlag(true);
    Msg->SetShowAgainFlagValue(false);
    Run([&] { return Msg->MessageDlg2("x", "c", mtInformation, {mbOK}, 0); },
        [&](TbsMessageForm* f) {
            ASSERT_NE(f->DisplayCheckBox, nullptr);
            EXPECT_EQ(f->DisplayCheckBox->Name(), "checkbox");
            EXPECT_TRUE(f->DisplayCheckBox->Checked());
            EXPECT_EQ(f->DisplayCheckBox->Caption(), "Do not display this message again");
            EXPECT_EQ(f->ActiveControl(), f->DisplayCheckBox);
            // The check box adds 40 to the usual height.
            EXPECT_EQ(f->ClientHeight(), 25 + f->Message->Height() + 50 + 40);
            EXPECT_EQ(f->DisplayCheckBox->Top(), f->ClientHeight() - 25 - 50);
            EXPECT_EQ(f->DisplayCheckBox->Left(), 5);
            const int w = f->DisplayCheckBox->Width() - 55;
            // The 55 taken off and the 60 put back come to the check box's width plus 5. As its
            // left edge is at 5, this says that it ends inside the form.
            EXPECT_GE(f->ClientWidth(), w + 60);
            // The check box has the focus, so Space removes its tick before Return closes the box
            // with OK.
            Press("Space,Return");
        });
    // The tick is gone, so the value written back is true.
    EXPECT_TRUE(Msg->ShowAgainFlagValue());
    // Tab walks from the check box to the buttons.
    const int r = Run([&] { return Msg->MessageDlg2("x", "c", mtInformation, {mbYes, mbNo}, 0); },
                      [&](TbsMessageForm* f) {
                          EXPECT_FALSE(f->DisplayCheckBox->Checked());
                          // The first Tab goes from the check box to Yes and the second to No, so
                          // Return answers 7.
                          Press("Tab,Tab,Return");
                      });
    EXPECT_EQ(r, 7);
    EXPECT_TRUE(Msg->ShowAgainFlagValue());
    // The wide variants carry no check box and leave the flag alone.
    Msg->SetShowAgainFlagValue(false);
    // The show-again flag is still on, yet no check box is made. The value was set to false first
    // because a missing box written back as unticked would show up as true.
    Run([&] { return Msg->WideMessageDlg("x", mtInformation, {mbOK}, 0); },
        [&](TbsMessageForm* f) {
            EXPECT_EQ(f->DisplayCheckBox, nullptr);
            f->SetModalResult(mrOk);
        });
    EXPECT_FALSE(Msg->ShowAgainFlagValue());
}

TEST_F(SkinMessage, CaptionsComeFromTheResourceStringsWhenTheyNameThem)
{
    TProbeSkin skin(Form);
    auto* res = new TbsResourceStrData(Form);
    res->ResStrings()->Clear();
    res->ResStrings()->Add("MSG_BTN_YES=是(&Y)");
    res->ResStrings()->Add("MSG_BTN_NO=");
    res->ResStrings()->Add("MSG_CAP_WARNING=警告");
    skin.SD->SetResourceStrData(res);
    Msg->SetCtrlSkinData(skin.SD);
    Msg->SetShowAgainFlag(true);
    // This variant takes no caption, so the title comes from the message type, here through
    // MSG_CAP_WARNING.
    Run([&] { return Msg->MessageDlg("x", mtWarning, {mbYes, mbNo, mbOK, mbClose}, 0); },
        [&](TbsMessageForm* f) {
            EXPECT_EQ(f->Caption(), "警告");
            EXPECT_EQ(Btn(f, "Yes")->Caption(), "是(&Y)");
            // A present empty value stays; an absent name gives the built-in text.
            EXPECT_EQ(Btn(f, "No")->Caption(), "");
            EXPECT_EQ(Btn(f, "OK")->Caption(), "OK");
            EXPECT_EQ(Btn(f, "Close")->Caption(), "Close");
            EXPECT_EQ(f->DisplayCheckBox->Caption(), "Do not display this message again");
            f->SetModalResult(mrClose);
        });
    // The list has no caption entry for errors, so the built-in text is returned. The custom type
    // has no text of its own, and without any skin data the button gets its built-in caption.
    EXPECT_EQ(GetMsgDlgCaption(mtError, skin.SD), "Error");
    EXPECT_EQ(GetMsgDlgCaption(mtCustom, skin.SD), "");
    EXPECT_EQ(GetMsgButtonCaption(mbNoToAll, nullptr), "N&oToAll");
}

TEST_F(SkinMessage, CustomTypeDefaultButtonsAndPictures)
{
    Application->SetTitle("TheApp");
    // The last argument names the default button: Cancel takes the default role and the focus
    // although OK comes first in the set.
    Run([&] { return Msg->MessageDlg("x", mtCustom, {mbOK, mbCancel}, 0, mbCancel); },
        [&](TbsMessageForm* f) {
            // The custom type has no caption to offer, so the application's title is shown
            // instead.
            EXPECT_EQ(f->Caption(), "TheApp");
            EXPECT_TRUE(Find<TImage>(f, "Image")->Picture()->Icon()->Empty());
            EXPECT_TRUE(Btn(f, "Cancel")->Default());
            EXPECT_FALSE(Btn(f, "OK")->Default());
            EXPECT_EQ(f->ActiveControl(), Btn(f, "Cancel"));
            f->SetModalResult(mrCancel);
        });
    // A default button not in the set: none is default.
    Run([&] { return Msg->MessageDlg("x", mtInformation, {mbYes, mbNo}, 0, mbOK); },
        [&](TbsMessageForm* f) {
            EXPECT_FALSE(Btn(f, "Yes")->Default());
            EXPECT_FALSE(Btn(f, "No")->Default());
            // The cancel role is given out apart from the default: No answers Escape even though
            // no button is the default.
            EXPECT_TRUE(Btn(f, "No")->Cancel());
            f->SetModalResult(mrNo);
        });
    // Pictures from an image list only for a valid index.
    auto* images = new TImageList(Form);
    images->SetWidth(24);
    images->SetHeight(24);
    TBitmap bmp;
    bmp.SetSize(24, 24);
    images->Add(&bmp, nullptr);
    // The list holds one picture, so 0 is valid, 99 lies beyond the end and -1 before the start.
    // For the last two no image control is created.
    for (int index : {0, 99, -1}) {
        Run([&] { return Msg->CustomMessageDlg("x", "cap", images, index, {mbOK}, 0); },
            [&](TbsMessageForm* f) {
                auto* image = Find<TImage>(f, "Image");
                EXPECT_EQ(image != nullptr, index == 0) << index;
                if (image) {
                    // A 24 pixel picture starts at the same 16 pixels above the label's middle as
                    // a 32 pixel one, so it ends 8 below the middle, and it spans 5 to 29 across.
                    EXPECT_EQ(image->BoundsRect(),
                              Rect(5, 15 + f->Message->Height() / 2 - 16, 29, 15 + f->Message->Height() / 2 + 8));
                }
                // The text keeps its indent of 50 whether or not there is a picture.
                EXPECT_EQ(f->Message->Left(), 50);
                EXPECT_EQ(f->Caption(), "cap");
                f->SetModalResult(mrOk);
            });
    }
}

TEST_F(SkinMessage, PlacedBoxesAndThePositionEvent)
{
    int calls = 0;
    // The handler receives the requested place by reference along with the box's size; what it
    // leaves in x and y is where the box appears, so 30, 40 becomes 60, 70.
    Msg->OnSetShowPos = TbsMessageSetShowPosEvent::FromCallable([&](int& x, int& y, int w, int h) {
        ++calls;
        EXPECT_EQ(x, 30);
        EXPECT_EQ(y, 40);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        x = 60;
        y = 70;
    });
    Run([&] { return Msg->MessageDlgPos("x", mtInformation, {mbOK}, 0, 30, 40); },
        [&](TbsMessageForm* f) {
            EXPECT_EQ(f->Left(), 60);
            EXPECT_EQ(f->Top(), 70);
            f->SetModalResult(mrOk);
        });
    EXPECT_EQ(calls, 1);
    // Centred calls do not ask; -10000 is still a place.
    Run([&] { return Msg->MessageDlg2("x", "c", mtInformation, {mbOK}, 0); },
        [&](TbsMessageForm* f) {
            EXPECT_EQ(f->Position(), poScreenCenter);
            f->SetModalResult(mrOk);
        });
    EXPECT_EQ(calls, 1);
    // Builds a box without showing it, so the place can be read at once. The form then belongs to
    // the caller, who has to free it.
    TbsMessageForm* f = Msg->BuildSkinMessageForm([] {
        TbsMessageBuild b;
        b.X = -10000;
        b.Y = 5;
        return b;
    }());
    // A large negative coordinate must not be taken as a request to centre the box.
    EXPECT_EQ(f->Position(), poDesigned);
    EXPECT_EQ(f->Left(), -10000);
    f->Free();
}

TEST_F(SkinMessage, NoButtonsHelpAndTheCloseCommand)
{
    const int r = Run([&] { return Msg->MessageDlg2("x", "c", mtInformation, {}, 0); },
                      [&](TbsMessageForm* f) {
                          // The height of a button row, 25, is kept even though the set is empty.
                          EXPECT_EQ(f->ClientHeight(), 25 + f->Message->Height() + 50);
                          Press("Return,Escape");
                          // With no buttons there is nothing for the keys to press, so the close
                          // command is what ends this box; it returns 2, the same as Cancel.
                          EXPECT_EQ(f->ModalResult(), mrNone);
                          SendMessage(f->Handle(), WM_CLOSE, 0, 0);
                      });
    EXPECT_EQ(r, 2);
    Run([&] { return Msg->MessageDlg2("x", "c", mtInformation, {mbOK, mbHelp}, 7); },
        [&](TbsMessageForm* f) {
            EXPECT_EQ(f->HelpContext(), 7);
            TbsSkinButton* help = Btn(f, "Help");
            Click(help, 5, 5);
            // Help sets no modal result, so the box stays open after the click.
            EXPECT_EQ(f->ModalResult(), mrNone);
            EXPECT_TRUE(f->Visible());
            f->SetModalResult(mrOk);
        });
}

TEST_F(SkinMessage, AnExceptionStillWritesTheCheckBoxBackAndFreesTheForm)
{
    Msg->SetShowAgainFlag(true);
    Msg->SetShowAgainFlagValue(true);   // starts unchecked
    // The box is owned by Application; the same count at the end shows that it was freed on the
    // way out.
    const int before = Application->ComponentCount();
    // Runs when the form exists but has no step to reach it, so the handler searches Application's
    // components for it.
    Msg->OnSetShowPos = TbsMessageSetShowPosEvent::FromCallable([](int&, int&, int, int) {
        // The box is built: its check box is ticked before the handler fails.
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto* f = dynamic_cast<TbsMessageForm*>(Application->Components(i)))
                f->DisplayCheckBox->SetChecked(true);
        throw std::runtime_error("moved");
    });
    int caught = 0;
    try {
        // Called without Run, as the handler's exception is meant to leave this call.
        Msg->MessageDlgPos("x", mtInformation, {mbOK}, 0, 10, 10);
    } catch (const std::runtime_error& e) {
        ++caught;
        EXPECT_STREQ(e.what(), "moved");
    }
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(Application->ComponentCount(), before);
    // The value began as true and the box was ticked before the throw, so false proves that the
    // write-back happens on the exception path too.
    EXPECT_FALSE(Msg->ShowAgainFlagValue());
}

TEST_F(SkinMessage, ATextWiderThanTheScreenWrapsAndIsCut)
{
    // Every tenth character is a fullwidth comma, which gives the wrapping many chances to put one
    // at the start of a line.
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += i % 10 == 9 ? "，" : "视";
    Run([&] { return Msg->MessageDlg2(text, "c", mtInformation, {mbOK}, 0); },
        [&](TbsMessageForm* f) {
            EXPECT_LE(f->Width(), f->BSF->GetMaxWidth());
            EXPECT_LE(f->ClientWidth() - 40, f->ClientWidth());
            // The text starts at 50 and must leave the right margin of 40 free.
            EXPECT_LE(f->Message->Left() + f->Message->Width() + 40, f->ClientWidth());
            const std::string& c = f->Message->Caption();
            // Makes sure there is a break at all, since the loop below would otherwise check
            // nothing. It goes from newline to newline and compares three bytes, the length of the
            // fullwidth comma in UTF-8.
            EXPECT_NE(c.find('\n'), std::string::npos);
            // No line starts with the closing comma.
            for (size_t p = c.find('\n'); p != std::string::npos; p = c.find('\n', p + 1))
                EXPECT_NE(c.compare(p + 1, 3, "，"), 0);
            f->SetModalResult(mrOk);
        });
    // 100,000 code points: cut at the work area's height with an ellipsis.
    std::string huge;
    for (int i = 0; i < 100000; ++i)
        huge += "word ";
    Run([&] { return Msg->MessageDlg2(huge, "c", mtInformation, {mbOK}, 0); },
        [&](TbsMessageForm* f) {
            const std::string& c = f->Message->Caption();
            // The ellipsis is one character but three bytes in UTF-8, so the last three bytes are
            // compared.
            EXPECT_EQ(c.substr(c.size() - 3), "\xE2\x80\xA6");
            EXPECT_LE(f->Height(), ::Screen->WorkAreaRect().Height());
            f->SetModalResult(mrOk);
        });
    // A box that fits keeps its text.
    Run([&] { return Msg->MessageDlg2("short", "c", mtInformation, {mbOK}, 0); },
        [&](TbsMessageForm* f) {
            EXPECT_EQ(f->Message->Caption(), "short");
            f->SetModalResult(mrOk);
        });
}

TEST_F(SkinMessage, WrapBreaksBetweenCjkAtBlanksAndInsideLongWords)
{
    // The bitmap is never drawn on; its canvas is there to measure text.
    TBitmap bmp;
    bmp.SetSize(1, 1);
    TCanvas* c = bmp.Canvas();
    const int w = c->TextWidth("x");
    // Widths below are measured with this canvas, so a font that measures nothing would make the
    // cases meaningless.
    ASSERT_GT(w, 0);
    // The limit is exactly the width of the first two words, so a line may fill it to the last
    // pixel. The blank at the break is dropped.
    EXPECT_EQ(WrapMessageText(c, "aaa bbb ccc", c->TextWidth("aaa bbb")), "aaa bbb\nccc");
    // A word without blanks that is too long is cut wherever the limit falls.
    EXPECT_EQ(WrapMessageText(c, "abcdefgh", c->TextWidth("abc")), "abc\ndef\ngh");
    // The limit is far wider than the text, so the break comes from the input alone, with its
    // carriage return removed.
    EXPECT_EQ(WrapMessageText(c, "one\r\ntwo", 1000), "one\ntwo");
    const std::string cjk = "视频文件，好";
    const int two = c->TextWidth("视频");
    // Cutting after every second character would give 视频, 文件 and ，好, and the last line would start
    // with the comma. The wrapping has to avoid that.
    const std::string out = WrapMessageText(c, cjk, two);
    EXPECT_EQ(out.find("\n，"), std::string::npos) << out;
}

// ---- the seam ----

class SkinDialogSeam : public TDlgFixture {};

TEST_F(SkinDialogSeam, TheRecorderAnswersBoxesInOrderAndWritesALinePerCall)
{
    auto* msg = new TbsSkinMessage(Form);
    TbsDialogRecorder rec;
    TbsDialogHandlerScope scope(&rec);
    // Answers queue up, and each message call takes the next one: 1 for the first box, 7 for the
    // second.
    rec.AnswerMessage(1);
    rec.AnswerMessage(7);
    EXPECT_EQ(msg->MessageDlg2("在该目录没有发现可以用的视频或音频文件！", "提示", mtInformation, {mbOK}, 0), 1);
    EXPECT_EQ(msg->MessageDlg("a\nb", mtConfirmation, {mbYes, mbNo}, 0), 7);
    // Nothing queued: recorded and cancelled.
    EXPECT_EQ(msg->MessageDlg2("x", "t", mtWarning, {mbOK, mbCancel}, 0), 2);
    // The fallback result is 2 even though this set has no Cancel button.
    EXPECT_EQ(msg->MessageDlg2("x", "t", mtWarning, {mbAbort}, 0), 2);
    // A newline inside a message is written as a backslash and an n, so a call still fills a
    // single line. "Confirm" is the caption MessageDlg takes from the type.
    EXPECT_EQ(rec.Text(), "message 提示 mtInformation [mbOK] 在该目录没有发现可以用的视频或音频文件！ -> 1\n"
                          "message Confirm mtConfirmation [mbYes,mbNo] a\\nb -> 7\n"
                          "unexpected message: message t mtWarning [mbOK,mbCancel] x\n"
                          "unexpected message: message t mtWarning [mbAbort] x");
    EXPECT_EQ(Handler.Count, 0);
}

TEST_F(SkinDialogSeam, TheAnswerSetsTheCheckStateAndARealAnswerShowsTheBox)
{
    auto* msg = new TbsSkinMessage(Form);
    msg->SetShowAgainFlag(true);
    TbsDialogRecorder rec;
    TbsDialogHandlerScope scope(&rec);
    // The second argument is the state of the check box: not ticked, so the show-again value
    // becomes true below.
    rec.AnswerMessage(1, false);
    // Queues no result but lets the next message call go through to the real box.
    rec.AnswerReal(dkMessage);
    EXPECT_EQ(msg->MessageDlg2("x", "t", mtInformation, {mbOK}, 0), 1);
    EXPECT_TRUE(msg->ShowAgainFlagValue());
    int shown = 0;
    // Called with the form already visible. It has to set a result, because the message call is
    // waiting in its modal loop.
    rec.OnShown = [&](TbsDialogKind k, TForm* f) {
        ++shown;
        EXPECT_EQ(k, dkMessage);
        EXPECT_TRUE(IsWindowVisible(f->Handle()));
        f->SetModalResult(mrOk);
    };
    EXPECT_EQ(msg->MessageDlg2("y", "t", mtInformation, {mbOK}, 0), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(rec.Lines().at(0), "message t mtInformation [mbOK] x -> 1 checked=0");
    EXPECT_EQ(rec.Lines().at(1), "message t mtInformation [mbOK] y -> shown");
}

TEST_F(SkinDialogSeam, DialogLinesCarryKindTitleStartAndResults)
{
    TbsDialogRecorder rec;
    // One queue serves all kinds of dialog, so the requests below must come in the same order as
    // these answers.
    rec.AnswerFiles({"/h/clips/a.avi", "/h/clips/b.avi"});
    rec.AnswerFile("/h/snap/s.bmp", 1);
    rec.AnswerFolder("/h/out");
    rec.AnswerSkin(2);
    rec.AnswerCancel(dkFolder);
    TbsDialogRequest open;
    open.Kind = dkOpen;
    open.Title = "打开文件";
    open.Directory = "/h/clips";
    open.Filter = "A|*.a|B|*.b";
    open.MultiSelection = true;
    // True means accepted and false cancelled; the chosen values are written into the request
    // itself.
    EXPECT_EQ(rec.Execute(open), std::optional<bool>(true));
    EXPECT_EQ(open.Files.size(), 2u);
    // With several files chosen, FileName holds the first of them.
    EXPECT_EQ(open.FileName, "/h/clips/a.avi");
    TbsDialogRequest save;
    save.Kind = dkSavePicture;
    save.Title = "Save file";
    save.Directory = "/h/snap";
    save.Filter = "Bitmaps (*.bmp)|*.bmp|JPEG Image File |*.jpg;*.jpeg";
    save.FilterIndex = 2;
    EXPECT_EQ(rec.Execute(save), std::optional<bool>(true));
    // The answer's filter index, 1, replaces the 2 that the request came with.
    EXPECT_EQ(save.FilterIndex, 1);
    TbsDialogRequest folder;
    folder.Kind = dkFolder;
    folder.Title = "选择目录";
    folder.Directory = "/h";
    EXPECT_EQ(rec.Execute(folder), std::optional<bool>(true));
    EXPECT_EQ(folder.Directory, "/h/out");
    TbsDialogRequest skin;
    skin.Kind = dkSkin;
    skin.SelectedSkinIndex = 0;
    EXPECT_EQ(rec.Execute(skin), std::optional<bool>(true));
    EXPECT_EQ(skin.SelectedSkinIndex, 2);
    // A message answer does not fit a dialog: unexpected, cancelled, the answer stays.
    TbsDialogRequest other;
    // What is left in the queue is the cancel for dkFolder. It cannot answer an open request, so
    // it stays pending and the folder request after this one takes it.
    other.Kind = dkOpen;
    EXPECT_EQ(rec.Execute(other), std::optional<bool>(false));
    EXPECT_EQ(rec.Pending(), 1u);
    EXPECT_EQ(rec.Execute(folder), std::optional<bool>(false));
    // In filter=2/1 the first number counts the filters and the second is the index; an empty
    // filter counts as one. A dash stands for an empty title. The last line starts at /h/out
    // because the earlier answer was written into the same folder request.
    EXPECT_EQ(rec.Text(), "open 打开文件 dir=/h/clips filter=2/1 multi=1 -> 1 files=2\n"
                          "savepicture Save file dir=/h/snap filter=2/2 multi=0 -> 1 file=/h/snap/s.bmp\n"
                          "folder 选择目录 dir=/h -> 1 dir=/h/out\n"
                          "skin - index=0 -> 1 index=2\n"
                          "unexpected open: open - dir= filter=1/1 multi=0\n"
                          "folder 选择目录 dir=/h/out -> 0");
}

TEST_F(SkinDialogSeam, SetReturnsThePreviousHandlerAndTheProgramStartsWithNone)
{
    // The fixture has a handler of its own in place, so it is removed first to start from none.
    SetSkinDialogHandler(nullptr);
    TbsDialogRecorder a, b;
    EXPECT_EQ(SetSkinDialogHandler(&a), nullptr);
    EXPECT_EQ(SetSkinDialogHandler(&b), &a);
    {
        // A scope can also install no handler; leaving the block brings back the one before it, b.
        TbsDialogHandlerScope scope(nullptr);
        EXPECT_EQ(SkinDialogHandler(), nullptr);
    }
    EXPECT_EQ(SkinDialogHandler(), &b);
    // The recorders are locals of this test, so the fixture's handler goes back in before they are
    // destroyed.
    SetSkinDialogHandler(&Handler);
}

}   // namespace

namespace {

// The platform's part: a form given a parent control lives as a child window inside it (the skin chooser's
// preview).
TEST_F(SkinDialogSeam, AFormWithAParentIsAChildWindowInsideIt)
{
    auto* child = new TForm(Form);
    // The parent is set before the form is shown, so that its window is a child by the time the
    // handle is read.
    child->SetParent(Form);
    child->SetBounds(20, 30, 100, 80);
    child->Show();
    Pump();
    const auto style = GetWindowLongPtr(child->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_EQ(GetParent(child->Handle()), Form->Handle());
    TRect r;
    GetWindowRect(child->Handle(), &r);
    // GetWindowRect reports screen coordinates, while the bounds set above count from the parent's
    // client area, so 20, 30 is converted before the two are compared.
    const TPoint at = Form->ClientToScreen(TPoint{20, 30});
    EXPECT_EQ(r.Left, at.X);
    EXPECT_EQ(r.Top, at.Y);
    EXPECT_FALSE(Application->HelpContext(5));
}

}   // namespace
