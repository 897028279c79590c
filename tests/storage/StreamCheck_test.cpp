// The stream and memory checks: their log lines and boxes, and the run-time
// errors that end the program when the work cannot go on.

#include "storage/StreamCheck.h"

#include <cstdio>
#include <gtest/gtest.h>

#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"

namespace {

// Echoes every confirmation to stderr, where a death test can see it.
class TEchoHost : public TTestHost {
public:
    Word Confirm(const std::string& Msg, Word Opt) override {
        std::fprintf(stderr, "[%s|%u]\n", Msg.c_str(), static_cast<unsigned>(Opt));
        return TTestHost::Confirm(Msg, Opt);
    }
};

TEST(StreamCheck, AWorkingStreamIsLogged) {
    TTestHost host;
    TMemoryStream s(0, 0);
    EXPECT_TRUE(StreamCheck(&s, "Cluster stream"));
    EXPECT_EQ(host.Lines,
              std::vector<std::string>{"Cluster stream 'MEMORY' successfully installed"});
    EXPECT_TRUE(host.Boxes.empty());
}

TEST(StreamCheck, AMissingOrFailedStreamEndsTheProgramWith333) {
    const std::string flags = "\\|" + std::to_string(mfError | mfCancelButton) + "\\]";
    EXPECT_EXIT(
        {
            TEchoHost host;
            StreamCheck(nullptr, "Cluster stream");
        },
        testing::ExitedWithCode(77),
        "\\[ERROR: Installation of Cluster stream 'nil' failed" + flags);
    EXPECT_EXIT(
        {
            TEchoHost host;
            TMemoryStream s(0, 0);
            s.Error(stReadError, 5);
            StreamCheck(&s, "FAT stream");
        },
        testing::ExitedWithCode(77),
        "\\[ERROR: Installation of FAT stream 'MEMORY' failed: -3,5" + flags);
}

TEST(GetMemCheck, ReportsLowMemoryAndStopsWhenAsked) {
    TTestHost host;
    int x = 0;
    EXPECT_TRUE(GetMemCheck(&x, "in Drive_Exists", true));
    EXPECT_TRUE(host.Lines.empty());

    EXPECT_FALSE(GetMemCheck(nullptr, "in Drive_Exists", false));
    EXPECT_EQ(host.Lines, std::vector<std::string>{"Low memory in Drive_Exists"});
    ASSERT_EQ(host.Boxes.size(), 1u);
    EXPECT_EQ(host.Boxes[0].Flags, mfError | mfCancelButton);

    EXPECT_EXIT(
        {
            TEchoHost echo;
            GetMemCheck(nullptr, "in Drive_Exists", true);
        },
        testing::ExitedWithCode(78), "\\[Low memory in Drive_Exists\\|");
}

} // namespace
