// Routine work at the screen's pace: the lines long loops send for every
// sector, the progress figures and the look at the keyboard reach the
// screen at most fifty times a second, the latest winning, while the log
// gets every line. On a clock of the test's own.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/TDrAppTestSupport.h"
#include "support/ScratchDir.h"
#include "ui/TActionWindow.h"
#include "ui/TRecoverProgress.h"

namespace {

std::string Window_Text(const TActionWindow& W) {
    std::string t;
    for (int i = 0; i < W.NoLines; ++i)
        t += std::string(W.Ring_Line((W.FirstLine + i) % W.Hoehe)) + "\n";
    return t;
}

TEST_F(TDrAppTest, RoutineLinesReachTheWindowAtTheRateAndTheLogGetsEveryOne) {
    TScratchDir dir;
    Start("");
    std::int64_t now = 0;
    App->Now_Ms = [&] { return now; };
    App->SetupNotificationLog(dir.File("rate.log"));
    TActionWindow* w = Open_On_Desktop(TActionWindow::Init(0, 0, 60, 14, "Identify"));
    ASSERT_NE(w, nullptr);

    now += 20;
    for (int i = 0; i < 1000; ++i)
        App->Notify("Read sector " + std::to_string(i));
    std::string shown = Window_Text(*w);
    EXPECT_NE(shown.find("Read sector 0 "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Read sector 1 "), std::string::npos) << shown;
    EXPECT_TRUE(Shows("Read sector 0 "));
    // Any other line joins the window at once, after the routine line held
    // back, and is drawn with the next update.
    App->Notify("Subdir found: Sek 4711 (Clu 3)");
    shown = Window_Text(*w);
    EXPECT_NE(shown.find("Read sector 999 "), std::string::npos) << shown;
    EXPECT_NE(shown.find("Subdir found: Sek 4711 (Clu 3)"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Read sector 998 "), std::string::npos) << shown;
    EXPECT_FALSE(Shows("Subdir found: Sek 4711 (Clu 3)"));
    App->Flush_Routine();
    EXPECT_TRUE(Shows("Subdir found: Sek 4711 (Clu 3)"));
    EXPECT_TRUE(Shows("Read sector 999 "));
    // A fiftieth of a second later the next routine line shows; one held
    // back shows when the loop is over.
    now += 20;
    App->Notify("Read cluster 103 (sector 5000)");
    App->Notify("Read cluster 203 (sector 5100)");
    EXPECT_TRUE(Shows("Read cluster 103 "));
    EXPECT_FALSE(Shows("Read cluster 203 "));
    App->Flush_Routine();
    EXPECT_TRUE(Shows("Read cluster 203 "));

    std::ifstream f(dir.File("rate.log"), std::ios::binary);
    std::stringstream log;
    log << f.rdbuf();
    for (int i : {0, 1, 500, 998, 999})
        EXPECT_NE(log.str().find("\r\nRead sector " + std::to_string(i) + "\r\n"), std::string::npos)
            << i;
    EXPECT_NE(log.str().find("\r\nRead cluster 203 (sector 5100)\r\n"), std::string::npos);
    Close_On_Desktop(w);
}

TEST_F(TDrAppTest, ProgressFiguresAtTheRateAndTheEndAtOnce) {
    Start("");
    std::int64_t now = 0;
    App->Now_Ms = [&] { return now; };
    ASSERT_NE(App->RecoverProgress, nullptr);
    App->Broadcast_Value(cmChangeRecoveryProgress, 10);
    App->Broadcast_Value(cmChangeRecoveryProgress, 20);
    App->Broadcast_Value(cmChangeRecoveryProgress, 30);
    EXPECT_EQ(App->RecoverProgress->Perc, 10);
    App->Flush_Routine();
    EXPECT_EQ(App->RecoverProgress->Perc, 30);
    App->Broadcast_Value(cmChangeRecoveryProgress, 40);
    App->Broadcast_Value(cmChangeRecoveryProgress, -1);
    EXPECT_EQ(App->RecoverProgress->Perc, -1);
    App->Flush_Routine(); // nothing held back any more
    EXPECT_EQ(App->RecoverProgress->Perc, -1);
    now += 20;
    App->Broadcast_Value(cmChangeRecoveryProgress, 50);
    EXPECT_EQ(App->RecoverProgress->Perc, 50);
}

TEST_F(TDrAppTest, TheKeyboardIsLookedAtAtTheRate) {
    Start("");
    std::int64_t now = 0;
    App->Now_Ms = [&] { return now; };
    Screen.PutKey('x');
    EXPECT_FALSE(App->Canceled()); // looked: another key, taken
    EXPECT_EQ(Screen.Pending(), 0);
    Screen.PutKey(kbEsc);
    EXPECT_FALSE(App->Canceled()); // too soon: not looked
    EXPECT_EQ(Screen.Pending(), 1);
    now += 20;
    App->OnIdle = [&] {
        if (App->TopView() != App.get())
            Screen.PutKey(kbEnter); // Yes
    };
    EXPECT_TRUE(App->Canceled());
}

} // namespace
