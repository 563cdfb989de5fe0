// skinlab dialog KIND: runs one skinned dialog component headless with its properties from the options,
// drives the shown dialog with keys, typed text or a script, optionally saves its picture, and prints what
// the component returned.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dialog.h"
#include "Headless.h"
#include "Lab.h"
#include "MessageLoop.h"
#include "ScriptInput.h"
#include "TextEngine.h"
#include "bsDialogHandler.h"
#include "bsMessages.h"

namespace skinlab {

namespace {

const char* DialogUsage =
    "usage: skinlab dialog KIND [options]\n"
    "  KIND       message (skin, folder, open, save, openpicture, savepicture: not available yet)\n"
    "  --skin default|none    the skin of the dialog (default: the built-in skin)\n"
    "  --test-font            every font is the 13-pixel test font\n"
    "  --home DIR --mounts FILE   the namespace's home folder and mount list; paths under the home print as ~/...\n"
    "  --press KEYS           keys pressed once the dialog is shown (comma separated: Return, Escape, Tab,\n"
    "                         Space, Shift+Escape, ...)\n"
    "  --type TEXT            text typed once the dialog is shown (before the keys)\n"
    "  --answer OK|Cancel     the answer to a question box the dialog asks\n"
    "  --script FILE          input commands run once the dialog is shown (key, type, click, advance, pump)\n"
    "  --out FILE.png         the shown dialog's picture\n"
    " message:\n"
    "  --msg TEXT --caption TEXT --dlg-type mtWarning|mtError|mtInformation|mtConfirmation|mtCustom\n"
    "  --buttons mbOK,mbCancel,...  --default-button mbX  --show-again-flag  --show-again-value 0|1\n"
    "prints result=N (and flag=0|1 with --show-again-flag)\n"
    "exit codes: 0 done, 1 an error, 2 a usage error\n";

[[noreturn]] void Usage(const std::string& why)
{
    std::fprintf(stderr, "skinlab dialog: %s\n%s", why.c_str(), DialogUsage);
    std::exit(2);
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else
            cur += c;
    }
    out.push_back(cur);
    return out;
}

int MsgType(const std::string& s)
{
    static const char* const names[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"};
    for (int i = 0; i < 5; ++i)
        if (s == names[i])
            return i;
    return -1;
}

int MsgBtn(const std::string& s)
{
    for (int i = mbYes; i <= mbClose; ++i)
        if (s == MsgDlgBtnName(TMsgDlgBtn(i)))
            return i;
    return -1;
}

WORD KeyOf(const std::string& name)
{
    if (name == "Return")
        return VK_RETURN;
    if (name == "Escape")
        return VK_ESCAPE;
    return toolscript::KeyOfName(name);
}

struct TOptions {
    std::string Kind;
    std::string Skin = "default";
    bool TestFont = false;
    std::string Home, Mounts, Press, Type, Answer, Script, Out;
    std::map<std::string, std::string> Props;
    bool ShowAgainFlag = false;
};

// Runs the shown dialog's input: the typed text, the keys, the script; saves the picture first.
class TDriver : public TbsDialogHandler {
public:
    explicit TDriver(const TOptions& O) : FO(O) {}
    std::optional<int> Message(const TbsMessageRequest& R) override
    {
        // A question the dialog itself asks (not the box under test): answered by --answer.
        if (FDepth > 0 && !FO.Answer.empty()) {
            Asked.push_back(R.Text);
            return FO.Answer == "OK" ? mrOk : mrCancel;
        }
        return std::nullopt;
    }
    void Shown(TbsDialogKind, TForm* Form) override
    {
        if (FDepth++ > 0)
            return;
        if (!FO.Out.empty() && !RenderWindowPng(Form->Handle(), FO.Out))
            throw std::runtime_error("cannot write " + FO.Out);
        if (!FO.Type.empty()) {
            Headless()->TypeText(FO.Type);
            ProcessPendingMessages();
        }
        if (!FO.Press.empty())
            for (const std::string& k : Split(FO.Press, ',')) {
                std::string key = k;
                bool shift = false, ctrl = false, alt = false;
                for (;;) {
                    if (key.rfind("Shift+", 0) == 0)
                        shift = true, key = key.substr(6);
                    else if (key.rfind("Ctrl+", 0) == 0)
                        ctrl = true, key = key.substr(5);
                    else if (key.rfind("Alt+", 0) == 0)
                        alt = true, key = key.substr(4);
                    else
                        break;
                }
                const WORD vk = KeyOf(key);
                if (!vk)
                    throw std::invalid_argument("unknown key: " + k);
                Headless()->Key(vk, shift, ctrl, alt);
                ProcessPendingMessages();
            }
        if (!FO.Script.empty()) {
            std::ifstream in(FO.Script);
            if (!in)
                throw std::runtime_error("cannot read " + FO.Script);
            std::string raw;
            int line = 0;
            while (std::getline(in, raw)) {
                ++line;
                const std::string text = toolscript::StripComment(raw);
                const std::vector<std::string> t = toolscript::Tokens(text);
                if (t.empty())
                    continue;
                if (!toolscript::RunInputCommand(t, text))
                    throw std::invalid_argument("line " + std::to_string(line) + ": unknown command " + t[0]);
                ProcessPendingMessages();
            }
        }
    }
    std::vector<std::string> Asked;

private:
    const TOptions& FO;
    int FDepth = 0;
};

int RunMessage(const TOptions& O, TbsSkinData* SD)
{
    auto* msg = new TbsSkinMessage(Application);
    msg->SetSkinData(SD);
    msg->SetCtrlSkinData(SD);
    msg->SetShowAgainFlag(O.ShowAgainFlag);
    auto prop = [&](const char* name, const std::string& def) {
        auto it = O.Props.find(name);
        return it == O.Props.end() ? def : it->second;
    };
    msg->SetShowAgainFlagValue(prop("show-again-value", "0") == "1");
    const int type = MsgType(prop("dlg-type", "mtInformation"));
    if (type < 0)
        Usage("bad --dlg-type");
    TMsgDlgButtons buttons;
    const std::string list = prop("buttons", "mbOK");
    if (!list.empty())
        for (const std::string& b : Split(list, ',')) {
            const int k = MsgBtn(b);
            if (k < 0)
                Usage("bad button " + b);
            buttons = buttons | TMsgDlgBtn(k);
        }
    const std::string text = toolscript::Unescape(prop("msg", ""));
    int result;
    if (O.Props.count("default-button")) {
        const int d = MsgBtn(prop("default-button", ""));
        if (d < 0)
            Usage("bad --default-button");
        result = msg->MessageDlg(text, TMsgDlgType(type), buttons, 0, TMsgDlgBtn(d));
    } else
        result = msg->MessageDlg2(text, prop("caption", "提示"), TMsgDlgType(type), buttons, 0);
    std::printf("result=%d\n", result);
    if (O.ShowAgainFlag)
        std::printf("flag=%d\n", msg->ShowAgainFlagValue() ? 1 : 0);
    msg->Free();
    return 0;
}

}   // namespace

int RunDialogCommand(int argc, char** argv)
{
    TOptions o;
    if (argc < 3)
        Usage("no kind");
    if (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h") {
        std::fputs(DialogUsage, stdout);
        return 0;
    }
    o.Kind = argv[2];
    static const char* const valued[] = {"msg", "caption", "dlg-type", "buttons", "default-button",
                                         "show-again-value"};
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage("missing value of " + a);
            return argv[++i];
        };
        if (a == "--skin")
            o.Skin = next();
        else if (a == "--test-font")
            o.TestFont = true;
        else if (a == "--home")
            o.Home = next();
        else if (a == "--mounts")
            o.Mounts = next();
        else if (a == "--press")
            o.Press = next();
        else if (a == "--type")
            o.Type = next();
        else if (a == "--answer")
            o.Answer = next();
        else if (a == "--script")
            o.Script = next();
        else if (a == "--out")
            o.Out = next();
        else if (a == "--show-again-flag")
            o.ShowAgainFlag = true;
        else if (a.rfind("--", 0) == 0 &&
                 std::find(std::begin(valued), std::end(valued), a.substr(2)) != std::end(valued))
            o.Props[a.substr(2)] = next();
        else
            Usage("unknown option " + a);
    }
    if (o.Skin != "default" && o.Skin != "none")
        Usage("bad --skin");
    if (!o.Answer.empty() && o.Answer != "OK" && o.Answer != "Cancel")
        Usage("bad --answer");
    if (o.Kind != "message")
        Usage("unknown kind " + o.Kind);

    TPlatform::InitHeadless();
    InitApplication();
    if (o.TestFont)
        SetFontSubstitute("*", "PlatformTest");
    CreateLabSkin();
    int rc = 0;
    TDriver driver(o);
    TbsDialogHandlerScope scope(&driver);
    try {
        ApplySkin(o.Skin);
        rc = RunMessage(o, o.Skin == "none" ? nullptr : LabSkin());
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "skinlab dialog: %s\n", e.what());
        rc = 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skinlab dialog: %s\n", e.what());
        rc = 1;
    }
    FreeLabSkin();
    DoneApplication();
    TPlatform::Shutdown();
    return rc;
}

}   // namespace skinlab
