// Unit1: the preview of the selected job's input in Panel6. Row selection opens the file paused; the
// player buttons under the panel play, pause, rewind and mute it, and the slider seeks on release;
// the settings panel's volume bar sets its volume.
#include "Unit1.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "bsSkinCtrls.h"

namespace {

// "%f": two decimals, "." whatever the locale.
std::string Seconds(int64_t Microseconds) { return Format("%f", double(Microseconds) / 1000000.0); }

}  // namespace

TWinControl* TForm1::FindFormControl(const std::string& AName)
{
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* control = dynamic_cast<TWinControl*>(Controls(i)); control && control->Name() == AName)
            return control;
    // The video panel lies inside the preview group box: any window control of the form serves.
    return dynamic_cast<TWinControl*>(FindComponent(AName));
}

void TForm1::Button31Click(TObject*) { OpenPreview(); }

void TForm1::OpenPreview()
{
    if (!FFPlayer->AVLibLoaded() && !FFPlayer->LoadAVLib(AppFolder() + "LibAV")) {
        Log(FFPlayer->LastErrMsg());
        return;
    }
    FScreenControl = FindFormControl(cboScreens->Text());
    if (FScreenControl) FScreenControl->Handle();
    switch (cboVideoDriver->ItemIndex()) {
        case 1: FFPlayer->SetVideoDriver(vdDirectDraw); break;
        case 2: FFPlayer->SetVideoDriver(vdGDI); break;
        default: FFPlayer->SetVideoDriver(vdDefault); break;
    }
    switch (cboAudioDriver->ItemIndex()) {
        case 1: FFPlayer->SetAudioDriver(adDirectSound); break;
        case 2: FFPlayer->SetAudioDriver(adWaveOut); break;
        default: FFPlayer->SetAudioDriver(adDefault); break;
    }
    // The host is always Panel6, whatever the screen list names.
    if (!FFPlayer->Open(T_Movie_PLayer_FileName, Panel6->Handle(), chkOpenPaused->Checked()))
        Log(FFPlayer->LastErrMsg());
}

void TForm1::FFPlayerFileOpen(TObject*, int64_t ADuration, int AFrameWidth, int AFrameHeight, int& AScreenWidth,
                              int& AScreenHeight)
{
    Log(FFPlayer->AVProbe()->FileInfoText());
    Log("duration: " + Seconds(ADuration) + ", frame size: " + IntToStr(AFrameWidth) + "x" + IntToStr(AFrameHeight));
    if (FScreenControl) {
        AScreenWidth = FScreenControl->Width();
        AScreenHeight = FScreenControl->Height();
    } else {
        AScreenWidth = Screen->Width();
        AScreenHeight = Screen->Height();
    }
    FDuration = ADuration;
    Label2->SetCaption(Seconds(ADuration));
    Label3->SetCaption("0.0");
    bsSkinSlider1->SetIncrement(5);
    bsSkinSlider1->SetMaxValue(bsSkinSlider1->Width());
    bsSkinSlider1->SetValue(0);

    TAVProbe* probe = FFPlayer->AVProbe();
    cboVideo->Items()->BeginUpdate();
    cboAudio->Items()->BeginUpdate();
    cboSubtitle->Items()->BeginUpdate();
    cboVideo->Items()->Clear();
    cboAudio->Items()->Clear();
    cboSubtitle->Items()->Clear();
    for (int i = 0; i < probe->StreamCount(); ++i) {
        if (probe->IsVideoStream(i))
            cboVideo->Items()->Add("Video#" + IntToStr(i));
        else if (probe->IsAudioStream(i))
            cboAudio->Items()->Add("Audio#" + IntToStr(i));
        else if (probe->IsSubtitleStream(i))
            cboSubtitle->Items()->Add("Subtitle#" + IntToStr(i));
    }
    cboVideo->Items()->EndUpdate();
    cboAudio->Items()->EndUpdate();
    cboSubtitle->Items()->EndUpdate();

    const int video = FFPlayer->VideoStreamIndex();
    cboVideo->SetEnabled(cboVideo->Items()->Count() >= 2 && video >= 0);
    cboVideo->SetItemIndex(cboVideo->Items()->IndexOf("Video#" + IntToStr(video)));
    const int audio = FFPlayer->AudioStreamIndex();
    cboAudio->SetEnabled(cboAudio->Items()->Count() >= 2 && audio >= 0);
    cboAudio->SetItemIndex(cboAudio->Items()->IndexOf("Audio#" + IntToStr(audio)));
    cboSubtitle->SetEnabled(cboSubtitle->Items()->Count() >= 1 && video >= 0);
    if (cboSubtitle->Enabled()) {
        cboSubtitle->Items()->Insert(0, "Subtitle#-1");
        cboSubtitle->SetItemIndex(
            cboSubtitle->Items()->IndexOf("Subtitle#" + IntToStr(FFPlayer->SubtitleStreamIndex())));
    }
}

void TForm1::FFPlayerPosition(TObject*, int64_t APTS)
{
    if (bsSkinSlider1_down_UP != "UP") return;
    Label3->SetCaption(Seconds(APTS));
    if (APTS >= 0 && FDuration > 0)
        bsSkinSlider1->SetValue(int(APTS * bsSkinSlider1->MaxValue() / FDuration));
    FFPlayer->UpdateScreenPosition();
}

void TForm1::FFPlayerState(TObject*, TPlayState AState)
{
    Log(PlayStateNames[AState]);
    switch (AState) {
        case psPlay:
        case psResume:
            if (chkStayOnTop->Checked()) SetFormStyle(fsStayOnTop);
            break;
        case psPause:
        case psStep:
            SetFormStyle(fsNormal);
            break;
        case psStop:
            // The player has hidden its host: the panel paints its own picture again at once.
            SetFormStyle(fsNormal);
            if (FFPlayer->ScreenHandle()) {
                Panel6->Invalidate();
                Panel6->Update();
            }
            break;
        case psEnd:
            // At the end the preview goes back to its start and holds there. The pause comes first: a
            // paused seek shows the first picture after the cut and holds on it, where a pause after the
            // seek would hold wherever the playback had got to by then (pictures later on a busy machine).
            FFPlayer->Pause();
            FFPlayer->Seek(int64_t(0), TSeekFlags{sfAny});
            break;
    }
}

void TForm1::FFPlayerHook(TObject*, TBitmap* ABitmap, int64_t APTS)
{
    TCanvas* canvas = ABitmap->Canvas();
    canvas->Font()->SetColor(clWhite);
    canvas->Font()->SetName("Tahoma");
    canvas->Font()->SetSize(12);
    canvas->Font()->SetStyle(TFontStyles{fsBold, fsUnderline});
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(10, 10, "FFConv - Time Stamp: " + IntToStr(APTS));
}

void TForm1::bsSkinSlider1MouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    bsSkinSlider1_down_UP = "Down";
    FFPlayer->Pause();
}

void TForm1::bsSkinSlider1MouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    FFPlayer->Pause();
    // Without a duration or a slider range there is nothing to seek to.
    if (FDuration > 0 && bsSkinSlider1->MaxValue() != 0)
        FFPlayer->Seek(FDuration * bsSkinSlider1->Value() / bsSkinSlider1->MaxValue());
    FFPlayer->Resume();
    bsSkinSlider1_down_UP = "UP";
}

void TForm1::bsSkinButton13Click(TObject*)
{
    FFPlayer->Resume();
    FocusJobList(nullptr);
}

void TForm1::bsSkinButton14Click(TObject*)
{
    FFPlayer->Pause();
    FocusJobList(nullptr);
}

void TForm1::bsSkinButton15Click(TObject*)
{
    if (!lvFiles->Selected()) return;
    try {
        FFPlayer->Stop(true);
        if (!FFPlayer->Open(T_Movie_PLayer_FileName, Panel6->Handle(), chkOpenPaused->Checked()))
            Log(FFPlayer->LastErrMsg());
        FocusJobList(nullptr);
    } catch (...) {
        FFPlayer->Stop(true);
    }
}

void TForm1::bsSkinButton16Click(TObject*)
{
    FFPlayer->SetMute(true);
    bsSkinButton20->SetVisible(true);
    bsSkinButton16->SetVisible(false);
}

void TForm1::bsSkinButton20Click(TObject*)
{
    FFPlayer->SetMute(false);
    bsSkinButton20->SetVisible(false);
    bsSkinButton16->SetVisible(true);
}

void TForm1::TrackBar2Change(TObject*) { FFPlayer->SetAudioVolume(TrackBar2->Position()); }
