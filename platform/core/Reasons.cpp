/*
 * Turns an English error message or a system error number into a short Chinese reason, with a kind
 * beside it. ReasonOf does the work: it strips names from the message, passes on text that is
 * already Chinese, and otherwise looks for known phrases in one ordered table. ReasonText keeps
 * only the text of that result. ErrnoReason tries the table by number first and falls back to the
 * system's own message, sent through the same phrase search. The table is constant and nothing is
 * kept between calls.
 */
#include "Reasons.h"

#include <cerrno>
#include <cstring>

#include "SysUtils.h"

namespace {

// One row of the table, reached by phrase and, where Errno is not 0, by number too, so both routes
// give the same wording. The views point at string literals and stay valid for the whole run.
struct TReasonEntry {
    int Errno;               // the system error it stands for (0: none)
    // Matched anywhere in the lowered message, so a stem such as "resampl" covers both resampler
    // and resampling. A capital letter here would keep the row from ever matching.
    std::string_view Phrase; // ASCII, lower case
    TReasonKind Kind;
    std::string_view Text;
};

// The more particular phrases come first: a message such as "Error writing output file 'x': No space left
// on device" gives the system's reason, and only one without a known cause gives the step's.
constexpr TReasonEntry Table[] = {
    // The system's reasons (the texts of its error numbers, which the libraries pass on).
    {ENOSPC, "no space left on device", rkNoSpace, "磁盘空间不足"},
    {EDQUOT, "disk quota exceeded", rkNoSpace, "磁盘配额已用完"},
    {EROFS, "read-only file system", rkReadOnly, "磁盘是只读的，不能写入"},
    {EACCES, "permission denied", rkPermission, "没有访问权限"},
    {EPERM, "operation not permitted", rkPermission, "没有访问权限"},
    {ENOENT, "no such file or directory", rkNotFound, "文件或文件夹不存在"},
    {EFBIG, "file too large", rkOther, "文件超过了允许的大小"},
    {ENAMETOOLONG, "file name too long", rkOther, "文件名太长"},
    {EISDIR, "is a directory", rkOther, "这是一个文件夹"},
    {ENOTDIR, "not a directory", rkNotFound, "路径中有一项不是文件夹"},
    {ENFILE, "too many open files in system", rkOther, "系统打开的文件太多"},
    {EMFILE, "too many open files", rkOther, "打开的文件太多"},
    {EIO, "input/output error", rkOther, "磁盘读写出错"},
    {0, "i/o error", rkOther, "磁盘读写出错"},
    {ENOMEM, "cannot allocate memory", rkNoMemory, "内存不足"},
    {0, "not enough memory", rkNoMemory, "内存不足"},
    {0, "out of memory", rkNoMemory, "内存不足"},
    {EBUSY, "device or resource busy", rkOther, "设备或文件正忙"},
    {ETXTBSY, "text file busy", rkOther, "设备或文件正忙"},
    {EAGAIN, "resource temporarily unavailable", rkOther, "资源暂时不可用"},
    {EEXIST, "file exists", rkOther, "文件已经存在"},
    {ENOTEMPTY, "directory not empty", rkOther, "文件夹不是空的"},
    {EXDEV, "invalid cross-device link", rkOther, "不能跨磁盘移动"},
    {ELOOP, "too many levels of symbolic links", rkNotFound, "链接层次太多"},
    {ENXIO, "no such device or address", rkNotFound, "设备不存在"},
    {ENODEV, "no such device", rkNotFound, "设备不存在"},
    {ECONNREFUSED, "connection refused", rkOther, "网络连接被拒绝"},
    {ETIMEDOUT, "connection timed out", rkOther, "网络连接超时"},
    {ENETUNREACH, "network is unreachable", rkOther, "网络不可达"},
    {EHOSTUNREACH, "no route to host", rkOther, "网络不可达"},
    {EPIPE, "broken pipe", rkOther, "连接已断开"},
    // The engine's own reasons.
    {0, "no temporary file can be made", rkPermission, "输出目录中不能新建临时文件，已有的同名文件不会被直接改写"},
    {0, "nothing usable was found in the data", rkNotMedia, "读到的数据中没有可以转换的内容"},
    // The chime's.
    {0, "no sound device", rkOther, "没有可用的声音设备"},
    {0, "no sound player", rkOther, "没有可以播放声音的程序"},
    {0, "sound file cannot be played", rkOther, "声音文件无法播放"},
    {0, "sound player", rkOther, "播放声音的程序出错"},
    // The media libraries' reasons.
    {0, "does not contain any stream", rkNoStream, "没有可以转换的音频或视频流"},
    {0, "invalid data found when processing input", rkNotMedia, "文件数据无效"},
    {0, "could not find codec parameters", rkNotMedia, "读不出文件的编码参数"},
    {0, "the examination read no packet of it", rkNotMedia, "文件中读不到这个音频或视频流的数据"},
    {0, "codec parameters could not be found", rkNotMedia, "读不出文件的编码参数"},
    {0, "sample rate of", rkNotMedia, "文件中音频的采样率已损坏"},
    {0, "unknown input format", rkNotMedia, "无法识别的文件格式"},
    {0, "unknown format", rkNotMedia, "无法识别的文件格式"},
    {0, "demuxer not found", rkNotMedia, "无法识别的文件格式"},
    {0, "end of file", rkNotMedia, "文件意外结束"},
    {0, "decoder not found", rkOther, "没有这种编码的解码器"},
    {0, "decoder (codec id", rkOther, "没有这种编码的解码器"},
    {0, "encoder not found", rkOther, "没有所需的编码器"},
    {0, "unknown encoder", rkOther, "没有所需的编码器"},
    {0, "unknown decoder", rkOther, "没有这种编码的解码器"},
    {0, "error while opening encoder", rkOther, "无法打开编码器（码率、帧率或分辨率不合适）"},
    {0, "error while opening decoder", rkOther, "无法打开解码器"},
    {0, "is experimental", rkOther, "所需的编码器还在试验阶段"},
    {0, "not a suitable output format", rkOther, "不支持的输出格式"},
    {0, "unable to find a suitable output format", rkOther, "不支持的输出格式"},
    {0, "muxer not found", rkOther, "不支持的输出格式"},
    {0, "is the same as input file", rkOther, "输出文件就是输入文件"},
    {0, "is used by task", rkOther, "输出文件已被另一个任务使用"},
    {0, "at least one output file must be specified", rkOther, "没有可以写入的输出文件"},
    {0, "at least one input file must be specified", rkOther, "没有输入文件"},
    {0, "immediate exit requested", rkOther, "转换被中止"},
    {0, "task has already been run", rkOther, "任务已经运行过"},
    {0, "while working", rkOther, "正在转换，不能进行此操作"},
    {0, "max input files", rkOther, "文件数目超过上限"},
    {0, "max output files", rkOther, "文件数目超过上限"},
    {0, "protocol not found", rkOther, "不支持的网络协议"},
    {0, "unsupported network protocol", rkOther, "不支持的网络协议"},
    {0, "server returned", rkOther, "服务器返回了错误"},
    {0, "number syntax expected in filename", rkOther, "文件名中缺少编号"},
    {0, "load library", rkOther, "无法载入媒体库"},
    {0, "resampl", rkOther, "无法转换音频格式"},
    {0, "sample format", rkOther, "无法转换音频格式"},
    {0, "pixel format", rkOther, "无法转换视频的像素格式"},
    {0, "frame size", rkOther, "视频分辨率无效"},
    {0, "frame rate", rkOther, "视频帧率无效"},
    {0, "frame_rate", rkOther, "视频帧率无效"},
    {0, "aspect ratio", rkOther, "视频宽高比无效"},
    {0, "bitstream filter", rkOther, "码流转换出错"},
    {0, "filter", rkOther, "视频滤镜出错"},
    {0, "alloc", rkNoMemory, "内存不足"},
    // The steps, when no cause is known.
    {0, "error writing output file", rkOther, "无法写入输出文件"},
    {0, "cannot create file", rkOther, "无法创建文件"},
    {0, "cannot open file", rkOther, "无法打开文件"},
    {0, "error while reading input file", rkOther, "无法读取输入文件"},
    {0, "encoding failed", rkOther, "编码失败"},
    {0, "encod", rkOther, "编码出错"},
    {0, "decod", rkOther, "解码出错"},
    {0, "invalid argument", rkOther, "参数无效"},
    {0, "invalid", rkOther, "参数无效"},
    {0, "incorrect", rkOther, "参数无效"},
};

// True as soon as one character is a CJK ideograph (4E00 to 9FFF), CJK punctuation (3000 to 303F)
// or a full-width or half-width form (FF00 to FFEF).
bool HoldsChinese(std::string_view S)
{
    for (char32_t c : Utf8Decode(S))
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF))
            return true;
    return false;
}

// The message without the names it carries: those the caller gives, and every quoted part.
std::string WithoutNames(std::string_view Message, std::initializer_list<std::string_view> Names)
{
    // An empty name is skipped because find would report it at the same place for ever. After an
    // erase the search goes on at the same index, where the following text has moved up.
    std::string text(Message);
    for (std::string_view name : Names)
        if (!name.empty())
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
                text.erase(at, name.size());
    for (char quote : {'\'', '"'}) {
        for (size_t open = text.find(quote); open != std::string::npos; open = text.find(quote, open)) {
            const size_t close = text.find(quote, open + 1);
            // A quote without a partner ends the pass for that quote character and the rest of the
            // text stays, so a reason that follows it can still be found.
            if (close == std::string::npos)
                break;
            text.erase(open, close - open + 1);
        }
    }
    return text;
}

}  // namespace

TReason ReasonOf(std::string_view Message, std::initializer_list<std::string_view> Names)
{
    // A name could otherwise decide the result: a file called "out of memory.mp4" would match a
    // phrase, and a Chinese file name would make an English message count as Chinese.
    const std::string text = WithoutNames(Message, Names);
    // Such text needs no translation, so the original message goes back with its names in place,
    // although the test ran on the stripped copy. Its kind is rkOther whatever it says.
    if (HoldsChinese(text))
        return {rkOther, std::string(Message)};
    const std::string lower = LowerCase(text);
    // The first row that matches wins. "Error writing output file 'x': No space left on device"
    // holds two phrases, and gives rkNoSpace because that row stands above the one for the write
    // step. A longer phrase must likewise precede a shorter one it contains: "demuxer not found"
    // before "muxer not found", "bitstream filter" before "filter".
    for (const TReasonEntry& e : Table)
        if (lower.find(e.Phrase) != std::string::npos)
            return {e.Kind, std::string(e.Text)};
    // An empty message ends here too, since no phrase in the table is empty.
    return {rkOther, "未知错误"};
}

std::string ReasonText(std::string_view Message, std::initializer_list<std::string_view> Names)
{
    return ReasonOf(Message, Names).Text;
}

// A number without a row can still get a reason: EINVAL has none, but its English text "Invalid
// argument" matches a phrase.
std::string ErrnoReason(int Errno)
{
    // Rows numbered 0 stand for no system error; without the first test ErrnoReason(0) would
    // return the text of the "i/o error" row.
    for (const TReasonEntry& e : Table)
        if (e.Errno != 0 && e.Errno == Errno)
            return std::string(e.Text);
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    return ReasonText(strerror_r(Errno, buf, sizeof buf));
}
