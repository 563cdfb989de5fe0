// The CLIPBOARD and PRIMARY selections: the program as owner (TARGETS, UTF8_STRING, TEXT, STRING as
// Latin-1, for files also x-special/gnome-copied-files and text/uri-list, or data of other types such as
// image/png in place of the text; large answers in INCR chunks) and as reader (UTF8_STRING, then STRING;
// files from the two file-list forms; data by its type; INCR; 2 s of silence gives "" without asking the
// silent owner again), with every other event kept in order while it waits.
#include "X11Backend.h"

#include <X11/Xatom.h>

#include <algorithm>

#include "Clock.h"
#include "SysUtils.h"
#include "Window.h"

namespace {

// How long a reader waits for the owner's answer. A busy owner (another program on a loaded machine) may take
// well over half a second; an owner that stays silent this long is not asked for a second target.
constexpr int SelectionTimeoutMs = 2000;

std::string Utf8ToLatin1(const std::string& s)
{
    std::string out;
    for (char32_t c : Utf8Decode(s))
        out.push_back(c <= 0xFF ? char(c) : '?');
    return out;
}

std::string Latin1ToUtf8(const std::string& s)
{
    std::string out;
    for (unsigned char c : s)
        out += Utf8Encode(char32_t(c));
    return out;
}

int64_t NowUs() { return TRealClock().NowUs(); }

// The file-list forms: "copy" or "cut", then one URI a line (x-special/gnome-copied-files); one URI a line
// ending in CR LF (text/uri-list).
std::string CopiedFilesData(const std::vector<std::string>& paths, bool cut)
{
    std::string data = cut ? "cut" : "copy";
    for (const std::string& p : paths)
        data += "\n" + FilePathToUri(p);
    return data;
}

std::string UriListData(const std::vector<std::string>& paths)
{
    std::string data;
    for (const std::string& p : paths)
        data += FilePathToUri(p) + "\r\n";
    return data;
}

// The local files of URI lines (comments and other URIs left out).
std::vector<std::string> FilesOfUriLines(const std::string& text, size_t from)
{
    std::vector<std::string> files;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string path;
        if (!line.empty() && line[0] != '#' && FileUriToPath(line, path))
            files.push_back(path);
        from = end + 1;
    }
    return files;
}

}   // namespace

TX11Selection* TX11Backend::SelectionOf(Atom name)
{
    if (name == FClipboard.Name)
        return &FClipboard;
    if (name == FPrimary.Name)
        return &FPrimary;
    return nullptr;
}

void TX11Backend::SetSelection(TX11Selection& sel, const std::string& text)
{
    sel.Text = text;
    sel.Files.clear();
    sel.Data.clear();
    XSetSelectionOwner(FDisplay, sel.Name, FHelper, LastTime());
    sel.Owned = true;
    XFlush(FDisplay);
}

void TX11Backend::SetClipboardText(const std::string& text) { SetSelection(FClipboard, text); }
void TX11Backend::SetPrimarySelectionText(const std::string& text) { SetSelection(FPrimary, text); }
std::string TX11Backend::ClipboardText() { return ReadSelection(FClipboard); }

void TX11Backend::SetClipboardFiles(const std::vector<std::string>& paths, bool cut)
{
    SetSelection(FClipboard, ClipboardFilesText(paths));
    FClipboard.Files = paths;
    FClipboard.Cut = cut;
}

bool TX11Backend::ClipboardFiles(std::vector<std::string>& paths, bool& cut)
{
    const Window owner = XGetSelectionOwner(FDisplay, FClipboard.Name);
    if (owner == None)
        return false;
    if (owner == FHelper) {
        paths = FClipboard.Files;
        cut = FClipboard.Cut;
        return !paths.empty();
    }
    std::string data;
    const TSelectionAnswer copied = ReadSelectionAs(FClipboard, A.COPIED_FILES, data);
    if (copied == TSelectionAnswer::Silent)
        return false;
    if (copied == TSelectionAnswer::Given) {
        const size_t eol = data.find('\n');
        const std::string verb = data.substr(0, eol);
        if ((verb == "copy" || verb == "cut") && eol != std::string::npos) {
            paths = FilesOfUriLines(data, eol + 1);
            cut = verb == "cut";
            return !paths.empty();
        }
    }
    if (ReadSelectionAs(FClipboard, A.URI_LIST, data) == TSelectionAnswer::Given) {
        paths = FilesOfUriLines(data, 0);
        cut = false;
        return !paths.empty();
    }
    return false;
}

void TX11Backend::SetClipboardData(const std::vector<TClipboardForm>& forms)
{
    SetSelection(FClipboard, std::string());
    for (const TClipboardForm& f : forms)
        FClipboard.Data.emplace_back(XInternAtom(FDisplay, f.Type.c_str(), False), f.Data);
}

bool TX11Backend::ClipboardData(const std::string& type, std::string& data)
{
    const Window owner = XGetSelectionOwner(FDisplay, FClipboard.Name);
    if (owner == None)
        return false;
    const Atom target = XInternAtom(FDisplay, type.c_str(), False);
    if (owner == FHelper) {
        for (const auto& [atom, bytes] : FClipboard.Data)
            if (atom == target) {
                data = bytes;
                return true;
            }
        return false;
    }
    // Only a type the owner lists: some owners answer every request with what they hold.
    std::string targets;
    if (ReadSelectionAs(FClipboard, A.TARGETS, targets, 32) != TSelectionAnswer::Given)
        return false;
    const auto* atoms = reinterpret_cast<const long*>(targets.data());
    if (std::find(atoms, atoms + targets.size() / sizeof(long), long(target)) == atoms + targets.size() / sizeof(long))
        return false;
    return ReadSelectionAs(FClipboard, target, data) == TSelectionAnswer::Given;
}

std::string TX11Backend::PrimarySelectionText() { return ReadSelection(FPrimary); }

std::string TX11Backend::ReadSelection(TX11Selection& sel)
{
    const Window owner = XGetSelectionOwner(FDisplay, sel.Name);
    if (owner == None)
        return std::string();
    if (owner == FHelper)
        return sel.Text;
    std::string text;
    const TSelectionAnswer utf8 = ReadSelectionAs(sel, A.UTF8_STRING, text);
    if (utf8 == TSelectionAnswer::Given)
        return Utf8Sanitize(text);   // another client's invalid bytes show as U+FFFD each
    if (utf8 == TSelectionAnswer::Refused && ReadSelectionAs(sel, XA_STRING, text) == TSelectionAnswer::Given)
        return Latin1ToUtf8(text);
    return std::string();
}

bool TX11Backend::ReadProperty(Window w, Atom prop, std::string& data, Atom& type, int& format, bool remove)
{
    data.clear();
    long offset = 0;
    for (;;) {
        unsigned long n = 0, after = 0;
        unsigned char* chunk = nullptr;
        if (XGetWindowProperty(FDisplay, w, prop, offset, 1 << 20, False, AnyPropertyType, &type, &format, &n, &after,
                               &chunk) != Success)
            return false;
        if (chunk) {
            if (format == 8)
                data.append(reinterpret_cast<char*>(chunk), n);
            else if (format == 32)   // Xlib gives 32-bit items as longs
                data.append(reinterpret_cast<char*>(chunk), n * sizeof(long));
            XFree(chunk);
        }
        if (type == None)
            return false;
        if (after == 0 || format != 8)
            break;
        offset += long(n / 4);
    }
    if (remove)
        XDeleteProperty(FDisplay, w, prop);
    return true;
}

TX11Backend::TSelectionAnswer TX11Backend::ReadSelectionAs(TX11Selection& sel, Atom target, std::string& text, int wantFormat)
{
    const Atom prop = A.PLATFORM_SELECTION;
    XDeleteProperty(FDisplay, FHelper, prop);
    XConvertSelection(FDisplay, sel.Name, target, prop, FHelper, LastTime());
    // The answer to this request: a late answer to an earlier one (another target) is not it.
    struct TWanted {
        Window Self;
        Atom Name, Prop, Target;
    } wanted{FHelper, sel.Name, prop, target};
    XEvent ev;
    if (!WaitForEvent(
            [](const XEvent& e, const void* p) {
                const auto* w = static_cast<const TWanted*>(p);
                return e.type == SelectionNotify && e.xselection.requestor == w->Self &&
                       e.xselection.selection == w->Name && e.xselection.target == w->Target;
            },
            &wanted, &ev, SelectionTimeoutMs))
        return TSelectionAnswer::Silent;
    if (ev.xselection.property == None)
        return TSelectionAnswer::Refused;
    Atom type = None;
    int format = 0;
    if (!ReadProperty(FHelper, prop, text, type, format, true))
        return TSelectionAnswer::Refused;
    if (type != A.INCR)
        return format == wantFormat ? TSelectionAnswer::Given : TSelectionAnswer::Refused;
    // Large answers come in chunks: each deletion asks for the next; an empty chunk ends them.
    text.clear();
    for (;;) {
        if (!WaitForEvent(
                [](const XEvent& e, const void* p) {
                    const auto* w = static_cast<const TWanted*>(p);
                    return e.type == PropertyNotify && e.xproperty.window == w->Self && e.xproperty.atom == w->Prop &&
                           e.xproperty.state == PropertyNewValue;
                },
                &wanted, &ev, SelectionTimeoutMs))
            return TSelectionAnswer::Silent;
        std::string chunk;
        if (!ReadProperty(FHelper, prop, chunk, type, format, true))
            continue;   // a notification from before the transfer began: the property is gone already
        if (chunk.empty())
            return TSelectionAnswer::Given;
        text += chunk;
    }
}

void TX11Backend::AnswerSelectionRequest(const XSelectionRequestEvent& req)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = FDisplay;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    reply.property = None;
    TX11Selection* sel = SelectionOf(req.selection);
    const Atom prop = req.property == None ? req.target : req.property;
    if (sel && sel->Owned && req.owner == FHelper) {
        auto send = [&](Atom type, const std::string& data) {
            const long maxRequest = XExtendedMaxRequestSize(FDisplay) ? XExtendedMaxRequestSize(FDisplay)
                                                                      : XMaxRequestSize(FDisplay);
            const size_t chunk = size_t(std::min<long>(256 * 1024, maxRequest * 4 - 1024));
            if (data.size() <= chunk) {
                XChangeProperty(FDisplay, req.requestor, prop, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
                return;
            }
            XSelectInput(FDisplay, req.requestor, PropertyChangeMask);
            long size = long(data.size());
            XChangeProperty(FDisplay, req.requestor, prop, A.INCR, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            FIncr.push_back(TIncrSend{req.requestor, prop, type, data, 0, NowUs()});
        };
        auto data = std::find_if(sel->Data.begin(), sel->Data.end(), [&](const auto& d) { return d.first == req.target; });
        if (req.target == A.TARGETS) {
            std::vector<Atom> targets{A.TARGETS, A.TIMESTAMP};
            for (const auto& d : sel->Data)
                targets.push_back(d.first);
            if (sel->Data.empty())
                targets.insert(targets.end(), {A.UTF8_STRING, A.TEXT, XA_STRING});
            if (!sel->Files.empty())
                targets.insert(targets.end(), {A.COPIED_FILES, A.URI_LIST});
            XChangeProperty(FDisplay, req.requestor, prop, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(targets.data()), int(targets.size()));
            reply.property = prop;
        } else if (data != sel->Data.end()) {
            send(data->first, data->second);
            reply.property = prop;
        } else if (!sel->Data.empty() && req.target != A.TIMESTAMP) {
            // Holding other data, the selection has no text to give.
        } else if (req.target == A.COPIED_FILES && !sel->Files.empty()) {
            send(A.COPIED_FILES, CopiedFilesData(sel->Files, sel->Cut));
            reply.property = prop;
        } else if (req.target == A.URI_LIST && !sel->Files.empty()) {
            send(A.URI_LIST, UriListData(sel->Files));
            reply.property = prop;
        } else if (req.target == A.TIMESTAMP) {
            long t = long(LastTime());
            XChangeProperty(FDisplay, req.requestor, prop, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&t), 1);
            reply.property = prop;
        } else if (req.target == A.UTF8_STRING || req.target == A.TEXT) {
            send(A.UTF8_STRING, sel->Text);
            reply.property = prop;
        } else if (req.target == XA_STRING) {
            send(XA_STRING, Utf8ToLatin1(sel->Text));
            reply.property = prop;
        }
        // Anything else (MULTIPLE included) is refused: the property stays None.
    }
    XSendEvent(FDisplay, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(FDisplay);
}

void TX11Backend::ContinueIncr(const XPropertyEvent& ev)
{
    if (ev.state != PropertyDelete)
        return;
    for (auto it = FIncr.begin(); it != FIncr.end(); ++it) {
        if (it->Requestor != ev.window || it->Property != ev.atom)
            continue;
        const size_t chunk = 256 * 1024;
        const size_t n = std::min(chunk, it->Data.size() - it->Offset);
        XChangeProperty(FDisplay, it->Requestor, it->Property, it->Type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(it->Data.data() + it->Offset), int(n));
        it->Offset += n;
        it->LastUs = NowUs();
        XFlush(FDisplay);
        if (n == 0) {
            // The empty chunk went out: the transfer is complete.
            XSelectInput(FDisplay, it->Requestor, NoEventMask);
            FIncr.erase(it);
        }
        return;
    }
}
