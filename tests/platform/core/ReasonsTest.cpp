// The reasons table: the English texts of the system, the media libraries and the class library give the
// program's Chinese words, without the names they carry.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "Reasons.h"

namespace {

struct TCase {
    const char* Message;
    const char* Name;  // the file the caller knows of ("" none)
    TReasonKind Kind;
    const char* Text;
};

TEST(Reasons, LibraryAndSystemTextsGiveTheProgramsWords)
{
    const TCase cases[] = {
        {"Error writing output file '/mnt/out/a.mp4': No space left on device", "", rkNoSpace, "磁盘空间不足"},
        {"/mnt/out/a.mp4: Disk quota exceeded", "/mnt/out/a.mp4", rkNoSpace, "磁盘配额已用完"},
        {"Cannot create file \"/media/cd/a.bmp\". Read-only file system", "", rkReadOnly, "磁盘是只读的，不能写入"},
        {"/root/a.avi: Permission denied", "/root/a.avi", rkPermission, "没有访问权限"},
        {"/gone/a.avi: No such file or directory", "/gone/a.avi", rkNotFound, "文件或文件夹不存在"},
        {"/in/a.txt: Invalid data found when processing input", "/in/a.txt", rkNotMedia, "文件数据无效"},
        {"Unknown input format: xyz", "", rkNotMedia, "无法识别的文件格式"},
        {"Output file #0 does not contain any stream", "", rkNoStream, "没有可以转换的音频或视频流"},
        {"av_mallocz fail", "", rkNoMemory, "内存不足"},
        {"Cannot allocate memory", "", rkNoMemory, "内存不足"},
        {"Error writing output file '/out/a.mp4': File too large", "", rkOther, "文件超过了允许的大小"},
        {"Could not write header for output file #0 (incorrect codec parameters ?): No space left on device", "",
         rkNoSpace, "磁盘空间不足"},
        {"Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument", "", rkOther,
         "参数无效"},
        {"Error writing output file '/out/a.mp4': Error number -99 occurred", "", rkOther, "无法写入输出文件"},
        {"At least one output file must be specified", "", rkOther, "没有可以写入的输出文件"},
        {"Unknown bitstream filter h264_x", "", rkOther, "码流转换出错"},
        {"Decoder (codec id 0) not found for input stream #0.1 (Audio)", "", rkOther, "没有这种编码的解码器"},
        {"Input stream #0.0 (Video) cannot be converted: its codec parameters could not be found (the examination "
         "read no packet of it)",
         "", rkNotMedia, "文件中读不到这个音频或视频流的数据"},
        {"Input stream #0.1 (Audio) cannot be converted: its codec parameters could not be found", "", rkNotMedia,
         "读不出文件的编码参数"},
        {"Input stream #0.0 (Audio) cannot be converted: its sample rate of 2147483647 Hz is damaged (no codec's rate "
         "is above 16777216 Hz)",
         "", rkNotMedia, "文件中音频的采样率已损坏"},
        {"Input stream #0.0 (Audio) cannot be converted: its sample rate of 1 Hz is damaged (no codec's rate is below "
         "1000 Hz, and its samples would last more than an hour)",
         "", rkNotMedia, "文件中音频的采样率已损坏"},
        {"Cannot AddTask while working.", "", rkOther, "正在转换，不能进行此操作"},
        {"Output file '/o/a.mp4' is the same as input file '/o/a.mp4'", "", rkOther, "输出文件就是输入文件"},
        // The engine's own codes.
        {"/out/a.mp4: No temporary file can be made in its folder, and the existing file is not overwritten in place",
         "/out/a.mp4", rkPermission, "输出目录中不能新建临时文件，已有的同名文件不会被直接改写"},
        {"/dev/zero.mp3: Nothing usable was found in the data read from it", "/dev/zero.mp3", rkNotMedia,
         "读到的数据中没有可以转换的内容"},
        // A name that holds a phrase does not choose the reason; a quoted one neither.
        {"/in/invalid encoding.avi: No such file or directory", "/in/invalid encoding.avi", rkNotFound,
         "文件或文件夹不存在"},
        {"Error writing output file '/out/no space left on device.mp4': Permission denied", "", rkPermission,
         "没有访问权限"},
        {"/in/decoder.avi: something nobody knows", "/in/decoder.avi", rkOther, "未知错误"},
        // The program's own texts come back as they are, English names in them too.
        {"输出目录不能写入：/mnt/invalid", "", rkOther, "输出目录不能写入：/mnt/invalid"},
        // A Chinese name does not make an English reason Chinese.
        {"Error writing output file '/out/视频.mp4': No space left on device", "", rkNoSpace, "磁盘空间不足"},
        {"/in/视频.avi: Invalid data found when processing input", "/in/视频.avi", rkNotMedia, "文件数据无效"},
    };
    for (const TCase& c : cases) {
        const TReason r = ReasonOf(c.Message, {c.Name});
        EXPECT_EQ(r.Kind, c.Kind) << c.Message;
        EXPECT_EQ(r.Text, c.Text) << c.Message;
        EXPECT_EQ(ReasonText(c.Message, {c.Name}), r.Text) << c.Message;
    }
}

TEST(Reasons, ErrorNumbersGiveTheirReason)
{
    EXPECT_EQ(ErrnoReason(ENOSPC), "磁盘空间不足");
    EXPECT_EQ(ErrnoReason(EROFS), "磁盘是只读的，不能写入");
    EXPECT_EQ(ErrnoReason(EACCES), "没有访问权限");
    EXPECT_EQ(ErrnoReason(ENOENT), "文件或文件夹不存在");
    // A number the table lacks goes through its text, and gives Chinese words in any case.
    EXPECT_EQ(ErrnoReason(ENOTEMPTY), "文件夹不是空的");
    EXPECT_EQ(ErrnoReason(ECHILD), "未知错误");
}

}  // namespace
