#include "ui/TNoFatWarning.h"

#include <sstream>

#include "shared/TAppInterface.h"
#include "support/TTestHost.h"
#include "tv/views/TMemo.h"
#include "ui/UiTestSupport.h"

namespace {

class NoFatWarningTest : public UiTest {};

TEST_F(NoFatWarningTest, LogsEveryLineAndShowsThemReadOnly) {
    TTestHost host;
    auto* d = new TNoFatWarning;
    ASSERT_EQ(host.Lines.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(host.Lines[i], NO_FAT_WARNING_LINES[i]);
        EXPECT_EQ(d->Memo->Lines().at(i), NO_FAT_WARNING_LINES[i]);
    }
    EXPECT_EQ(d->Memo->Options & ofSelectable, 0);

    std::string shot;
    App->OnIdle = [&] {
        if (shot.empty()) {
            shot = Screen.Snapshot();
            Screen.PutKey(kbEnter);
        }
    };
    EXPECT_EQ(TProgram::Desktop->ExecView(d), cmOK);
    delete d;
    // The dialog at desktop (5, 0): its title on screen row 1, the first
    // line in the memo on row 2 from column 6, the button on row 21.
    std::vector<std::string> rows;
    std::istringstream in(shot);
    for (std::string l; std::getline(in, l);)
        rows.push_back(l);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_NE(rows[1].find("Recovery without valid FAT"), std::string::npos);
    EXPECT_NE(rows[2].find("No valid FAT has been found."), std::string::npos);
    EXPECT_NE(rows[8].find("\"VELLOMAR FOR FAT32\" only recovers data"), std::string::npos);
    EXPECT_NE(rows[21].find("Ok"), std::string::npos);
}

} // namespace
