#pragma once
// The program's views on the memory screen: the test application of the
// view tests with the program's colour palette (169 entries, the entries
// 128..169 as the colour set-up makes them) and the drive-box palette
// pointing at 132..163, so that attributes can be asserted as a user sees
// them.

#include "tv/views/TDesktop.h"
#include "tv/views/TProgram.h"
#include "tv/views/ViewTestSupport.h"
#include "ui/TDriveView.h"

class TUiTestApp : public TTestApp {
public:
    TUiTestApp() {
        Colour = Standard_App_Palette(apColor);
        Colour.Resize(169);
        const Byte banner[4] = {0xBF, 0x9E, 0x90, 0x94};
        for (int i = 0; i < 4; ++i)
            Colour[128 + i] = banner[i];
        for (int i = 0; i < 32; ++i)
            Colour[132 + i] = Colour[32 + i];
        const std::pair<int, Byte> drive[] = {{132, 0x5F}, {133, 0xDF}, {135, 0x50},
                                              {136, 0xD0}, {141, 0x78}, {143, 0xF6},
                                              {146, 0x58}, {153, 0xD8}, {154, 0x58}};
        for (auto [e, v] : drive)
            Colour[e] = v;
        const Byte status[6] = {0x1E, 0x17, 0x1B, 0x1C, 0x1C, 0x1A};
        for (int i = 0; i < 6; ++i)
            Colour[164 + i] = status[i];
    }
    TPalette* GetPalette() override {
        return AppPalette == apColor ? &Colour : TTestApp::GetPalette();
    }
    TPalette Colour;
};

class UiTest : public ViewsTest {
protected:
    void SetUp() override {
        SavedDrive = CDrive;
        for (int i = 1; i <= 32; ++i)
            CDrive[i] = static_cast<Byte>(131 + i);
        ViewsTest::SetUp();
        App->Redraw();
    }
    void TearDown() override {
        ViewsTest::TearDown();
        CDrive = SavedDrive;
    }
    void MakeApp() override { App = std::make_unique<TUiTestApp>(); }

    // Desktop point to screen point: the desktop starts below the menu line.
    static TPoint Screen_Of(TPoint P) { return {P.X, P.Y + 1}; }
    // Text of desktop row Y from column X, W cells.
    std::string DeskRow(int Y, int X, int W) const { return Row(Y + 1, X, W); }
    Byte DeskAttr(int X, int Y) const { return Screen.AttrAt(X, Y + 1); }

    TPalette SavedDrive;
};
