// AddFiles: folder listings and the open dialogs' filter list.
#include "AddFiles.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Classes.h"
#include "SysUtils.h"

namespace {

// The 43 pieces of the filter list; the second and third form one row.
constexpr std::string_view FilterPieces[] = {
    "所有文件格式 (*.*)|*.*|",
    "支持的视频/音频文件格式|*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;"
    "*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.SWF;",
    "*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS;*.DV;*.m4v;*.3g2;"
    "*.mkv;*.dv;*.yuv;*.h261;*.h264;*.mjpeg;*.dif;*.m4v;*.3gpp;*.3gp2;*.qt|",
    "支持的视频文件格式|*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;"
    "*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.SWF;*.WV;*.TTA;*.AC3;*.DTS;*.DV;*.m4v;*.3g2;*.mkv;*.dv;*.yuv;*.h261;"
    "*.h264;*.mjpeg;*.dif;*.m4v;*.3gpp;*.3gp2;*.qt|",
    "支持的音频文件格式|*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;"
    "*.RA;*.WV;*.TTA;*.AC3|",
    "AVI文件 (*.avi)|*.avi|",
    "Real视频文件格式 (*.rm;*.rmvb)|*.rm;*.rmvb|",
    "MP4视频格式 (*.mp4;*.m4v)|*.mp4;*.m4v|",
    "MPEG视频格式 (*.mpg;*.mpeg)|*.mpg;*.mpeg|",
    "DVD视频格式 (*.vob)|*.vob|",
    "VCD/SVCD视频格式 (*.dat;*.mpg)|*.dat;*.mpg|",
    "ASF微软视频格式 (*.asf)|*.asf|",
    "WMV微软视频格式 (*.wmv)|*.wmv|",
    "手机3GPP文件格式 (*.3gp;*.3gpp)|*.3gp;*.3gpp|",
    "手机3GPP2文件格式 (*.3g2;*.3gp2)|*.3g2;*.3gp2|",
    "Flash动画格式 (*.swf)|*.swf|",
    "Flash视频格式 (*.flv)|*.flv|",
    "MKV视频媒体格式 (*.mkv)|*.mkv|",
    "Quick Time视频文件格式 (*.mov;*.qt)|*.mov;*.qt|",
    "DV数字视频文件格式 (*.dv;*.dif)|*.dv;*.dif|",
    "Raw h261类型文件 (*.h261)|*.h261|",
    "Raw h264类型文件 (*.h264)|*.h264|",
    "YUV类型文件 (*.yuv)|*.yuv|",
    "GIF图片动画格式 (*.gif)|*.gif|",
    "MJPEG视频格式(*.mjpg;*.mjpeg)|*.mjpg;*.mjpeg|",
    "TS视频格式 (*.ts)|*.ts|",
    "WMV高清HD视频格式 (*.xwmv)|*.xwmv|",
    "微软数字视频格式( *.dvr-ms)|*.dvr-ms|",
    "iTunes视频格式 (*.m4v)|*.m4v|",
    "MP3音频格式 (*.mp3)|*.mp3|",
    "CD音频格式 (*.cda)|*.cda|",
    "WMA微软音频格式 (*.wma)|*.wma|",
    "WAVE音频格式 (*.wav)|*.wav|",
    "REAL音频格式 (*.ra;*.ram)|*.ra;*.ram|",
    "MP4音频格式 (*.m4a;*.mp4)|*.m4a;*.mp4|",
    "AAC高级音频格式 (*.aac)|*.aac|",
    "AC3音频格式 (*.ac3)|*.ac3|",
    "Monkey音频格式 (*.ape;*.cue)|*.ape;*.cue|",
    "Flac无损压缩音频格式　(*.flac)|*.flac|",
    "MPEG音频编码格式(*.mpa)|*.mpa|",
    "MPEG 2音频编码格式(*.mp2)|*.mp2|",
    "OGG音频编码格式(*.ogg)|*.ogg|",
    "AIFF音频编码格式(*.aif; *.aiff)|*.aif; *.aiff|",
};
// Adjacent literals with no comma between them merge into one piece, so a comma lost between two
// rows would compile; the lower count fails here instead.
static_assert(std::size(FilterPieces) == 43);

// Walks the entries of a folder matching the mask, in CompareText order.
template <class F>
void ForEachEntry(const std::string& Folder, const std::string& ExtMask, F&& Visit)
{
    // The record belongs to this call, so a visitor may start a search of its own while this one
    // is open, as GetFilenamesEx does for subfolders.
    TSearchRec rec;
    for (int r = FindFirst(Folder + ExtMask, faAnyFile, rec); r == 0; r = FindNext(rec)) Visit(rec);
    FindClose(rec);
}

}  // namespace

std::unique_ptr<TStrings> GetFilenames(const std::string& FilePath, const std::string& ExtMask)
{
    if (!DirectoryExists(FilePath)) return nullptr;
    // The mask is appended straight to the folder, so the delimiter must be there: "/a" and
    // "*.avi" would otherwise search "/" for "a*.avi".
    const std::string folder = IncludeTrailingPathDelimiter(FilePath);
    auto list = std::make_unique<TStringList>();
    ForEachEntry(folder, ExtMask, [&](const TSearchRec& rec) {
        if (!(rec.Attr & faDirectory)) list->Add(folder + rec.Name);
    });
    // An existing folder without a match gives an empty list, not null.
    return list;
}

std::unique_ptr<TStrings> GetFilenamesEx(const std::string& FilePath, const std::string& ExtMask)
{
    if (!DirectoryExists(FilePath)) return nullptr;
    const std::string folder = IncludeTrailingPathDelimiter(FilePath);
    auto list = std::make_unique<TStringList>();
    ForEachEntry(folder, ExtMask, [&](const TSearchRec& rec) {
        if (!(rec.Attr & faDirectory)) {
            // Calling GetFilenames rather than this function again is what limits the depth to one
            // level. It returns null if the subfolder has gone by the time it is read, and then
            // nothing is added.
            list->Add(folder + rec.Name);
        } else if (auto inner = GetFilenames(folder + rec.Name + "/", ExtMask)) {
            list->AddStrings(inner.get());
        }
    });
    return list;
}

// AFileExt brings its own dot: "/v/a.avi" with ".mp4" gives base "/v/a" and tries
// "/v/a_(new).mp4", then "/v/a_(new_1).mp4". No file is created here, so a second call made before
// the first name is in use returns the same name.
std::string GenerateOutputFileName(const std::string& AFileName, const std::string& AFileExt)
{
    const std::string base = AFileName.substr(0, AFileName.size() - ExtractFileExt(AFileName).size());
    std::string name = base + "_(new)" + AFileExt;
    for (int n = 1; FileExists(name); ++n) name = base + "_(new_" + IntToStr(n) + ")" + AFileExt;
    return name;
}

std::string OpenDialogFilter()
{
    std::string filter;
    // Plain joining is enough because the pieces carry their own "|"; the second ends in ";" so
    // that the third continues its pattern.
    for (std::string_view piece : FilterPieces) filter += piece;
    return filter;
}

std::string InputFileProblem(const std::string& Path)
{
    struct stat st;
    // lstat looks at the link itself, which keeps a dangling link apart from a path where nothing
    // is.
    if (lstat(Path.c_str(), &st) != 0)
        return std::string(MissingInputProblem);
    // For a link, stat overwrites st with the target's data, so the tests below judge the target
    // and a link to a regular file passes.
    if (S_ISLNK(st.st_mode) && stat(Path.c_str(), &st) != 0) return "链接指向的文件不存在";
    if (S_ISDIR(st.st_mode)) return "这是一个文件夹";
    if (!S_ISREG(st.st_mode)) return "不是普通文件（管道、设备或套接字）";
    return {};
}

std::string OutputFolderProblem(const std::string& Folder)
{
    struct stat st;
    const std::string folder = Folder.empty() ? std::string("/") : Folder;
    if (stat(folder.c_str(), &st) != 0) return "输出目录不存在：" + folder;
    if (!S_ISDIR(st.st_mode)) return "输出目录不是文件夹：" + folder;
    // Creating a file in a folder takes both write and search permission on it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return "输出目录不能写入：" + folder;
    return {};
}

namespace {

long NameMaxOf(const std::string& Folder)
{
    const long nameMax = pathconf(Folder.empty() ? "/" : Folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 on an error or when there is no fixed limit. The result is therefore
    // always positive, which lets TAddOutputChecks use 0 for "not asked yet".
    return nameMax > 0 ? nameMax : NAME_MAX;
}

std::string NameProblemWithin(const std::string& Path, long NameMax)
{
    // Both sizes are in bytes, so with a limit of 255 a name holds at most 85 Chinese characters
    // of three UTF-8 bytes each. PATH_MAX counts the terminating null, hence ">=".
    if (ExtractFileName(Path).size() > size_t(NameMax) || Path.size() >= PATH_MAX)
        return "输出文件名太长";
    return {};
}

} // namespace

std::string OutputNameProblem(const std::string& Path)
{
    return NameProblemWithin(Path, NameMaxOf(ExtractFileDir(Path)));
}

// An empty text is a valid cached answer, so a separate flag records that the disk was asked. The
// reference returned is to the member: a later call with Again changes the text behind it.
const std::string& TAddOutputChecks::FolderProblem(bool Again)
{
    if (Again || !FFolderChecked) {
        FFolderProblem = OutputFolderProblem(FFolder);
        FFolderChecked = true;
    }
    return FFolderProblem;
}

std::string TAddOutputChecks::NameProblem(const std::string& Path)
{
    const std::string folder = ExtractFileDir(Path);
    // The cached limit holds for FFolder's file system only. The comparison is textual, so another
    // spelling of the same folder just asks the disk again.
    if (folder != FFolder)
        return OutputNameProblem(Path);
    if (FNameMax == 0)
        FNameMax = NameMaxOf(folder);
    return NameProblemWithin(Path, FNameMax);
}

void TAddReport::Skip(const std::string& File, const std::string& Why) { FLeftOut.emplace_back(File, Why); }

// Why must not be empty when files remain, since Stopped() and Text() recognise a stop by FStop
// having text.
void TAddReport::Stop(const std::string& Why, const std::string& Refused, const std::vector<std::string>& NotTried)
{
    FLeftOut.emplace_back(Refused, Why);
    // With no file after it, nothing was stopped: the one refused says why.
    if (NotTried.empty()) return;
    FStop = Why;
    for (const std::string& file : NotTried) FLeftOut.emplace_back(file, "添加已停止，没有尝试");
}

void TAddReport::Interrupt(size_t NotLookedAt) { FNotLookedAt = NotLookedAt; }

std::string TAddReport::Text() const
{
    std::string text;
    // A problem that stopped the add takes precedence over an Escape, so at most one reason heads
    // the text.
    if (!FStop.empty())
        text = "添加已停止：" + FStop + "\n";
    else if (FNotLookedAt > 0)
        text = "添加已停止：按下了 Esc 键，还有 " + IntToStr(int(FNotLookedAt)) + " 个文件没有查看\n";
    // Stop() always records a file, so what returns here is either empty or the Escape line alone.
    if (FLeftOut.empty()) return text;
    text += "以下文件没有添加：";
    for (size_t i = 0; i < FLeftOut.size() && i < MaxLines; ++i)
        text += "\n" + FLeftOut[i].first + "：" + FLeftOut[i].second;
    // With 23 files left out, 20 are listed and this line counts the other 3; with exactly 20 it
    // does not appear.
    if (FLeftOut.size() > MaxLines) text += "\n……另有 " + IntToStr(int(FLeftOut.size() - MaxLines)) + " 个文件";
    return text;
}
