// The program: the video converter's main window on the X display.
#include <cstdio>
#include <memory>
#include <string>

#include "Backend.h"
#include "Forms.h"
#include "SystemActions.h"
#include "Unit1.h"
#include "X11Platform.h"
#include "TSystemActions.h"

int main()
{
    // Before anything else installs handlers (the player's SDL among them): SIGINT and SIGTERM end the loop.
    InstallTerminationSignals();
    std::string error;
    if (!InitX11Platform(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    TSystemActions actions(ChimePlayers());
    SetSystemActions(&actions);

    InitApplication();
    Application->SetTitle("澜岳rOde格式视频转换器");
    Application->SetHelpFile("help.html");
    CreateProgramForms();
    Application->Run();
    // A termination signal ended the loop with the window still open: it closes as "退出" does.
    if (Form1 && Form1->Visible()) Form1->Close();
    DoneApplication();
    SetSystemActions(nullptr);
    return 0;
}
