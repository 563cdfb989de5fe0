// The preset and legacy dialogs' suites: the program's five forms after the real start-up, headless, with
// scripted open dialogs and message boxes, and helpers that add files as jobs and open the preset dialog.
#pragma once

#include "RunTestSupport.h"

#include <functional>

#include "Unit6.h"
#include "Unit7.h"

// The main window's run fixture with the two dialogs created after it, as the program creates them.
class TDialogsFixture : public MainRunBase {
protected:
    void SetUp() override
    {
        MainRunBase::SetUp();
        Application->CreateForm(Form6);
        Application->CreateForm(Form7);
    }

    TJobList& Jobs() { return *Form1->Jobs(); }
    std::string Col(TListItem* Row, int Column) { return JobColumnText(Row, Column); }

    // Adds a copy of clip2.mp4, named Name, through the add command; the new row is selected.
    TListItem* AddFile(const std::string& Name)
    {
        AddCopy("clip2.mp4", Name);
        return Form1->lvFiles->Selected();
    }

    // The main window's group and format positions, set as the user sets them.
    void ChooseOnMain(int GroupPos, int FormatPos)
    {
        Form1->ProfileCombos().Group->SetItemIndex(GroupPos);
        Form1->ProfileCombos().Format->SetItemIndex(FormatPos);
    }

    // "设置..." with Script running while the dialog is shown; a script that leaves the dialog open ends
    // it as a close without "确定" does.
    void OpenDialog(const std::function<void()>& Script = {})
    {
        Dispatcher().Post([Script] {
            if (Script) Script();
        });
        Form1->bsSkinButton24->Click();
    }

    // What a row keeps of its profile: columns 3, 9, 10 and 11 to 24.
    std::vector<std::string> RowProfile(TListItem* Row)
    {
        std::vector<std::string> texts;
        for (int c : {int(jcOutputFile), int(jcCategoryCode), int(jcPresetCode)}) texts.push_back(Col(Row, c));
        for (const std::string& t : JobSettingsColumns(Row)) texts.push_back(t);
        return texts;
    }
    // The current-file settings as text, with the key.
    std::string SettingsText()
    {
        const TCurrentFileSettings& s = Form1->CurrentFile;
        std::string text = s.Video_OutPutFileName + "|" + s.Video_AudioVolume + "|" + s.Video_VideoFilters + "|" +
                           s.Video_CopyTimestamp + "|" + s.Video_FileFormat + "|" + IntToStr(s.Video_TimeStart) + "|" +
                           IntToStr(s.Video_TimeLength) + "|" + IntToStr(Form1->All_Trant_Number);
        for (const std::string& t : SettingsToRowColumns(s)) text += "|" + t;
        return text;
    }

};
