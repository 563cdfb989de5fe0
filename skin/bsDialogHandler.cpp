// The dialog seam: the installed handler, the modal run with its Shown call, and the recorder.
#include "bsDialogHandler.h"

#include <memory>

#include "Forms.h"
#include "Threads.h"

namespace {

// Keeps one program-wide handler pointer, which code about to show a dialog can ask for an answer,
// and holds a handler that answers from a queue. ShowSkinDialogModal runs the form's modal loop
// and, when a handler is installed, posts a call that reaches the handler's Shown from inside that
// loop. The recorder's Answer methods fill FAnswers; Message and Execute take from its front and
// add a line to FLines for each call, whatever the outcome. The pointer has no lock and is not
// owned, so a handler must be uninstalled before it is destroyed.
TbsDialogHandler* GDialogHandler = nullptr;

bool IsFileKind(TbsDialogKind k) { return k == dkOpen || k == dkSave || k == dkOpenPicture || k == dkSavePicture; }

bool AnswerFits(TbsDialogKind answer, TbsDialogKind asked)
{
    return answer == asked || (answer == dkOpen && IsFileKind(asked));
}

// Line breaks of a text kept on one line.
std::string OneLine(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string Title(const std::string& s) { return s.empty() ? "-" : OneLine(s); }

std::string ButtonsText(TMsgDlgButtons b)
{
    std::string s = "[";
    for (int i = mbYes; i <= mbClose; ++i)
        if (b.Contains(TMsgDlgBtn(i))) {
            // Size 1 means only the opening bracket is there, so a comma goes in from the second
            // name on: a set of mbOK and mbCancel gives [mbOK,mbCancel], in enum order whatever
            // order they were added in.
            if (s.size() > 1)
                s += ",";
            s += MsgDlgBtnName(TMsgDlgBtn(i));
        }
    return s + "]";
}

// The start of a dialog's line: kind, title and the settings it starts with.
std::string DialogStart(const TbsDialogRequest& R)
{
    std::string s = std::string(DialogKindName(R.Kind)) + " " + Title(R.Title);
    if (R.Kind == dkSkin)
        return s + " index=" + std::to_string(R.SelectedSkinIndex);
    s += " dir=" + R.Directory;
    if (IsFileKind(R.Kind))
        s += " filter=" + std::to_string(ParseFileFilter(R.Filter).size()) + "/" + std::to_string(R.FilterIndex) +
             " multi=" + (R.MultiSelection ? "1" : "0");
    return s;
}

std::string DialogResults(const TbsDialogRequest& R)
{
    switch (R.Kind) {
    case dkSkin: return " index=" + std::to_string(R.SelectedSkinIndex);
    case dkFolder: return " dir=" + R.Directory;
    default:
        if (R.MultiSelection)
            return " files=" + std::to_string(R.Files.size());
        return " file=" + R.FileName;
    }
}

}   // namespace

const char* DialogKindName(TbsDialogKind Kind)
{
    // Indexed by the enum's value, so the names must stand in the order of TbsDialogKind; a new
    // kind needs its name at the same place, and Kind must be a declared value.
    static const char* const names[] = {"message", "skin", "folder", "open", "save", "openpicture", "savepicture"};
    return names[Kind];
}

const char* MsgDlgTypeName(TMsgDlgType Type)
{
    static const char* const names[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"};
    return names[Type];
}

const char* MsgDlgBtnName(TMsgDlgBtn Btn)
{
    static const char* const names[] = {"mbYes",   "mbNo",       "mbOK",   "mbCancel",
                                        "mbAbort", "mbRetry",    "mbIgnore", "mbAll",
                                        "mbNoToAll", "mbYesToAll", "mbHelp", "mbClose"};
    return names[Btn];
}

// The old pointer is returned so that installations can nest: TbsDialogHandlerScope keeps it and
// puts it back in its destructor.
TbsDialogHandler* SetSkinDialogHandler(TbsDialogHandler* Handler)
{
    TbsDialogHandler* old = GDialogHandler;
    GDialogHandler = Handler;
    return old;
}

TbsDialogHandler* SkinDialogHandler() { return GDialogHandler; }

int ShowSkinDialogModal(TForm* Form, TbsDialogKind Kind)
{
    if (GDialogHandler) {
        // Queued before the loop starts: it runs inside the loop, after the form was shown; the paint is
        // forced first so the handler sees the form as the user would.
        struct TShownCall {
            TComponentGuard Guard;
            TForm* Form;
            TbsDialogKind Kind;
            int Tries = 0;
            TShownCall(TForm* F, TbsDialogKind K) : Guard(F), Form(F), Kind(K) {}
            static void Run(std::shared_ptr<TShownCall> c)
            {
                // The call can run after the form was closed or destroyed, so Guard is tested
                // before Form is touched, and a form no longer modal gets no Shown.
                if (!c->Guard.Alive() || !c->Form->Modal())
                    return;
                // A form not visible yet is given another turn by posting the same call again.
                // Tries grows with each such check, so at most 99 reposts happen; the hundredth
                // check goes on without waiting further.
                if ((!c->Form->HandleAllocated() || !IsWindowVisible(c->Form->Handle())) && ++c->Tries < 100) {
                    Dispatcher().Post([c] { Run(c); });
                    return;
                }
                if (c->Form->HandleAllocated())
                    UpdateWindow(c->Form->Handle());
                // Looked up again, since the handler may have been removed or replaced between the
                // post and this turn.
                if (GDialogHandler)
                    GDialogHandler->Shown(c->Kind, c->Form);
            }
        };
        auto call = std::make_shared<TShownCall>(Form, Kind);
        Dispatcher().Post([call] { TShownCall::Run(call); });
    }
    return Form->ShowModal();
}

// ---- the recorder ----

TbsDialogRecorder::TAnswer& TbsDialogRecorder::Push(TAnswer A)
{
    FAnswers.push_back(std::move(A));
    // The reference lets a caller adjust the answer after queuing it. Later pushes to a deque
    // leave it valid, but it dies when Message or Execute pops that answer.
    return FAnswers.back();
}

TbsDialogRecorder::TAnswer& TbsDialogRecorder::AnswerMessage(int Result, std::optional<bool> Checked)
{
    TAnswer a;
    a.Kind = dkMessage;
    a.Result = Result;
    a.Checked = Checked;
    return Push(std::move(a));
}

TbsDialogRecorder::TAnswer& TbsDialogRecorder::AnswerFile(const std::string& FileName, std::optional<int> FilterIndex)
{
    TAnswer a;
    a.Kind = dkOpen;
    a.FileName = FileName;
    a.Files = std::vector<std::string>{FileName};
    a.FilterIndex = FilterIndex;
    return Push(std::move(a));
}

TbsDialogRecorder::TAnswer& TbsDialogRecorder::AnswerFiles(const std::vector<std::string>& Files)
{
    TAnswer a;
    a.Kind = dkOpen;
    a.FileName = Files.empty() ? std::string() : Files.front();
    a.Files = Files;
    return Push(std::move(a));
}

TbsDialogRecorder::TAnswer& TbsDialogRecorder::AnswerFolder(const std::string& Directory)
{
    TAnswer a;
    a.Kind = dkFolder;
    a.Directory = Directory;
    return Push(std::move(a));
}

TbsDialogRecorder::TAnswer& TbsDialogRecorder::AnswerSkin(int Index)
{
    TAnswer a;
    a.Kind = dkSkin;
    a.SkinIndex = Index;
    return Push(std::move(a));
}

TbsDialogRecorder::TAnswer& TbsDialogRecorder::AnswerCancel(TbsDialogKind Kind)
{
    TAnswer a;
    a.Kind = Kind;
    // Execute reads a Result of 0 as cancelled and leaves the request untouched.
    a.Result = 0;
    return Push(std::move(a));
}

TbsDialogRecorder::TAnswer& TbsDialogRecorder::AnswerReal(TbsDialogKind Kind)
{
    TAnswer a;
    a.Kind = Kind;
    a.Real = true;
    return Push(std::move(a));
}

std::optional<int> TbsDialogRecorder::Message(const TbsMessageRequest& R)
{
    std::string line = std::string("message ") + Title(R.Caption) + " " + MsgDlgTypeName(R.DlgType) + " " +
                       ButtonsText(R.Buttons) + " " + OneLine(R.Text);
    // Only the front answer is looked at. One of another kind stays queued, so the box is
    // cancelled now and the answer waits for its own call.
    if (FAnswers.empty() || FAnswers.front().Kind != dkMessage) {
        FLines.push_back("unexpected message: " + line);
        // Cancelled: the result Esc would give, else what the close command gives.
        if (R.Buttons.Contains(mbCancel))
            return mrCancel;
        if (R.Buttons.Contains(mbNo))
            return mrNo;
        if (R.Buttons.Contains(mbOK))
            return mrOk;
        return mrCancel;
    }
    TAnswer a = std::move(FAnswers.front());
    FAnswers.pop_front();
    if (a.Real) {
        FLines.push_back(line + " -> shown");
        return std::nullopt;
    }
    if (a.Checked)
        R.Checked = *a.Checked;
    line += " -> " + std::to_string(a.Result);
    if (R.HasCheckBox)
        line += std::string(" checked=") + (R.Checked ? "1" : "0");
    FLines.push_back(line);
    return a.Result;
}

std::optional<bool> TbsDialogRecorder::Execute(TbsDialogRequest& R)
{
    // Built before the answer is applied, so the left part of the line shows the settings the
    // dialog was asked with and DialogResults adds what it ended with.
    std::string line = DialogStart(R);
    if (FAnswers.empty() || !AnswerFits(FAnswers.front().Kind, R.Kind)) {
        FLines.push_back(std::string("unexpected ") + DialogKindName(R.Kind) + ": " + line);
        return false;
    }
    TAnswer a = std::move(FAnswers.front());
    FAnswers.pop_front();
    if (a.Real) {
        FLines.push_back(line + " -> shown");
        return std::nullopt;
    }
    if (a.Result == 0) {
        FLines.push_back(line + " -> 0");
        return false;
    }
    // Only the fields the answer carries are written; the others keep the request's start values.
    // An AnswerFile without FilterIndex, on a request starting at 3, leaves 3.
    if (a.Directory)
        R.Directory = *a.Directory;
    if (a.FileName)
        R.FileName = *a.FileName;
    if (a.Files)
        R.Files = *a.Files;
    if (a.FilterIndex)
        R.FilterIndex = *a.FilterIndex;
    if (a.SkinIndex)
        R.SelectedSkinIndex = *a.SkinIndex;
    FLines.push_back(line + " -> 1" + DialogResults(R));
    return true;
}

void TbsDialogRecorder::Shown(TbsDialogKind Kind, TForm* Form)
{
    if (OnShown)
        OnShown(Kind, Form);
}

std::string TbsDialogRecorder::Text() const
{
    std::string s;
    for (const auto& l : FLines) {
        if (!s.empty())
            s += "\n";
        s += l;
    }
    return s;
}
