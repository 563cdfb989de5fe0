// formdemo: builds a small form in code on the headless backend and saves it as PNG, lists its paint
// order, or shows a plain message box answered by scripted keys.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "DemoForm.h"
#include "Dialogs.h"
#include "Headless.h"

#include "TextEngine.h"
#include "ToolMain.h"

namespace {

// Parses the arguments first, then starts the headless platform and the application, and takes one
// of two paths. With --messagebox it queues the scripted keys, runs the modal box and prints its
// result; otherwise it creates and shows the demo form, optionally cut to a rounded region. In
// both paths --out renders the window to a PNG, and a failed render turns the exit code into 1.
const char* Usage =
    "usage: formdemo [--test-font] [--region round] [--trace] [--out FILE.png]\n"
    "       formdemo --messagebox TEXT [--caption C] [--flags N] [--press KEY]...\n"
    "  --test-font   every font is the built-in test font (pixels independent of the installed fonts)\n"
    "  --region round  the form gets a window region with rounded corners\n"
    "  --trace       prints the paint order (parents before children, windowless in Controls[] order)\n"
    "  --press KEY   Escape, Enter, Tab, Space, Left, Right or a letter, queued before the box shows\n";

// The caller takes a result of 0 as an unknown key, so no valid name may map to 0.
WORD KeyOf(const std::string& k)
{
    static const std::map<std::string, WORD> named{{"Escape", VK_ESCAPE}, {"Enter", VK_RETURN}, {"Tab", VK_TAB},
                                                   {"Space", VK_SPACE},   {"Left", VK_LEFT},    {"Right", VK_RIGHT}};
    return KeyOfName(k, named);
}

// A region with corners rounded by radius r, as rows of rectangles.
HRGN RoundRegion(int w, int h, int r)
{
    std::vector<TRect> rows;
    for (int y = 0; y < h; ++y) {
        int inset = 0;
        // dy counts rows from the straight middle part into a corner: r at the outermost row, 1 at
        // the innermost and 0 between the corners.
        int dy = y < r ? r - y : (y >= h - r ? y - (h - r - 1) : 0);
        if (dy > 0) {
            // The half moves the sample to the middle of the pixel row and keeps the root's
            // argument positive, as dy is at most r. With r = 16, row 0 has dy = 16 and dx = 16 -
            // sqrt(15.75), about 12.03, so the inset is 12; row 15 has dy = 1 and inset 0.
            double dx = r - std::sqrt(double(r * r - (dy - 0.5) * (dy - 0.5)));
            inset = int(dx + 0.5);
        }
        rows.push_back(Rect(inset, y, w - inset, y + 1));
    }
    // ExtCreateRegion expects one block with the rectangles directly behind the header, so nCount
    // and nRgnSize must match the rows copied in.
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rows.size() * sizeof(TRect));
    auto* rd = reinterpret_cast<RGNDATA*>(data.data());
    rd->rdh.dwSize = sizeof(RGNDATAHEADER);
    rd->rdh.iType = RDH_RECTANGLES;
    rd->rdh.nCount = DWORD(rows.size());
    rd->rdh.nRgnSize = DWORD(rows.size() * sizeof(TRect));
    rd->rdh.rcBound = Rect(0, 0, w, h);
    std::memcpy(data.data() + sizeof(RGNDATAHEADER), rows.data(), rows.size() * sizeof(TRect));
    return ExtCreateRegion(nullptr, DWORD(data.size()), rd);
}

}   // namespace

int main(int argc, char** argv)
{
    std::string out, boxText, boxCaption;
    bool testFont = false, round = false, box = false;
    UINT flags = 0;
    std::vector<std::string> presses;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] { return NextArg(i, argc, argv, Usage); };
        if (a == "--out")
            out = next();
        else if (a == "--test-font")
            testFont = true;
        else if (a == "--region") {
            if (next() != "round") {
                std::fputs(Usage, stderr);
                return 2;
            }
            round = true;
        } else if (a == "--trace")
            DemoTracePaint = true;
        else if (a == "--messagebox") {
            box = true;
            boxText = next();
        } else if (a == "--caption")
            boxCaption = next();
        else if (a == "--flags")
            flags = UINT(std::strtoul(next().c_str(), nullptr, 0));
        else if (a == "--press")
            presses.push_back(next());
        else
            return HelpOrUsageError(a, Usage);
    }
    TPlatform::InitHeadless();
    InitApplication();
    if (testFont)
        SetFontSubstitute("*", "PlatformTest");
    int rc = 0;
    if (box) {
        // The keys must be queued beforehand because MessageBox returns only once the box is
        // closed.
        for (const auto& p : presses) {
            WORD k = KeyOf(p);
            if (!k) {
                std::fprintf(stderr, "formdemo: unknown key %s\n", p.c_str());
                return 2;
            }
            Headless()->Key(k);
        }
        // With --out the box is saved once it shows (a thread message taken by its modal loop).
        TFilterToken snap = 0;
        if (!out.empty()) {
            // Posted to the thread, not to a window, since the box does not exist yet; by the time
            // its loop takes the message, the box is the active window.
            PostMessage(0, WM_USER + 77, 0, 0);
            snap = AddMessageFilter([&](TMsg& m, bool& handled) {
                if (m.hwnd == 0 && m.message == WM_USER + 77) {
                    handled = true;
                    if (!RenderWindowPng(GetActiveWindow(), out))
                        rc = 1;
                }
                return fcContinue;
            });
        }
        int result = MessageBox(0, boxText, boxCaption, flags);
        RemoveMessageFilter(snap);
        std::printf("result=%d\n", result);
    } else {
        TDemoForm* form = nullptr;
        Application->CreateForm(form);
        form->Show();
        if (round) {
            HRGN rgn = RoundRegion(form->Width(), form->Height(), 16);
            SetWindowRgn(form->Handle(), rgn, TRUE);
            DeleteObject(rgn);
        }
        // Handles the messages that creating and showing the form left queued before the picture
        // is taken.
        ProcessPendingMessages();
        if (!out.empty() && !RenderWindowPng(form->Handle(), out)) {
            std::fprintf(stderr, "formdemo: cannot write %s\n", out.c_str());
            rc = 1;
        }
    }
    DoneApplication();
    TPlatform::Shutdown();
    return rc;
}
