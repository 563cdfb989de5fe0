// The program on a private X server, driven through XTest as a user would: the tool bar's "添加" button,
// its menu's "添加一个文件", a path typed into the open dialog and Enter add the file as a job.
#include "AppX11Support.h"

namespace {

TEST(AppX11, AddOneFile)
{
    std::string error;
    ASSERT_TRUE(StartTestDisplay(&error)) << error;
    TScratchFolder home;
    ASSERT_FALSE(home.Path.empty());
    const std::string clip = home.Path + "/clip.mp4";
    ASSERT_TRUE(CopyFile(std::string(TEST_FIXTURES_DIR) + "/clip2.mp4", clip));

    TX11Driver X;
    ASSERT_TRUE(X.Open(&error)) << error;
    TProgram program;
    ASSERT_TRUE(program.Start(home.Path));
    TMainWindowDriver main(X, program);
    ASSERT_TRUE(main.Find()) << program.Errors();
    EXPECT_TRUE(main.AddFile(clip)) << program.Errors();
    EXPECT_TRUE(X.SaveRootPng(std::string(TEST_BINARY_DIR) + "/add.png"));
    EXPECT_EQ(program.Stop(), 0) << program.Errors();
}

}  // namespace
