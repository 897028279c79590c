#include "ui/TStrukturInfo.h"

#include "support/TFakeSectorReader.h"
#include "support/TTestHost.h"
#include "tv/views/TButton.h"
#include "tv/views/TMemo.h"
#include "ui/TDrive.h"
#include "ui/UiTestSupport.h"

namespace {

class StrukturInfoTest : public UiTest {};

TEST_F(StrukturInfoTest, MemoHoldsTheReportAndTheLogGetsEveryLine) {
    TTestHost host;
    auto d = TDrive::Init(0x81, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, 0x81,
                                                      std::make_unique<TFakeSectorReader>(2048)));
    ASSERT_NE(d, nullptr);
    d->Cluster.Size = 4;
    TStrukturInfo info(d.get(), false);
    const auto& lines = info.Memo->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "STRUCTURE-INFORMATION FOR DRIVE: 129");
    // The memo shows exactly what was logged, in order (the last line end
    // leaves an empty line after the report).
    ASSERT_EQ(host.Lines.size() + 1, lines.size());
    EXPECT_EQ(lines.back(), "");
    for (std::size_t i = 0; i < host.Lines.size(); ++i)
        EXPECT_EQ(lines.at(i), host.Lines[i]) << i;
    // Without a FAT the root directory follows directly.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == "No Fat fragments found") {
            EXPECT_EQ(lines[i + 1], "Root directory:");
        }
    }
    EXPECT_EQ(info.Memo->Options & ofSelectable, 0);
    EXPECT_EQ(info.Memo->GetBounds(), TRect(1, 1, 75, 16));

    // The three buttons with their commands; Ok holds the focus.
    std::vector<TButton*> buttons;
    info.ForEach([&](TView* P) {
        if (auto* b = dynamic_cast<TButton*>(P))
            buttons.insert(buttons.begin(), b);
    });
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->Command, cmOK);
    EXPECT_EQ(buttons[1]->Command, cmNo);
    EXPECT_EQ(buttons[2]->Command, cmCancel);
    EXPECT_EQ(buttons[0]->GetBounds(), TRect(2, 17, 17, 19));
    EXPECT_EQ(info.Current, buttons[0]);
}

TEST_F(StrukturInfoTest, InfoOnlyHasALargerMemoAndNoButtons) {
    TTestHost host;
    auto d = TDrive::Init(0x80, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, 0x80,
                                                      std::make_unique<TFakeSectorReader>(2048)));
    TStrukturInfo info(d.get(), true);
    EXPECT_EQ(info.Memo->GetBounds(), TRect(1, 1, 77, 19));
    int buttons = 0;
    info.ForEach([&](TView* P) { buttons += dynamic_cast<TButton*>(P) != nullptr; });
    EXPECT_EQ(buttons, 0);
}

} // namespace
