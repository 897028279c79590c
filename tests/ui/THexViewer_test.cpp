#include "ui/THexViewer.h"

#include <string>
#include <vector>

#include "ui/THexWindow.h"
#include "ui/UiTestSupport.h"
#include "util/Heap.h"

namespace {

class HexViewerTest : public UiTest {
protected:
    // Opens a hex window over a copy of Bytes, handing ASize on as the
    // caller's size; the window shown in front.
    THexWindow* Open(const std::vector<Byte>& Bytes, Longint ASize, std::string_view Name = "F") {
        auto* buf = new Byte[Bytes.size()];
        std::copy(Bytes.begin(), Bytes.end(), buf);
        ViewBufAsHex(Name, std::unique_ptr<Byte[]>(buf), ASize);
        return dynamic_cast<THexWindow*>(TProgram::Desktop->Current);
    }
    // The raw cell codes of viewer row Y, as the screen shows them.
    std::string Cells(THexWindow* W, int Y, int Count = VWidth) const {
        TPoint p = W->Interior->MakeGlobal({0, Y});
        std::string s;
        for (int x = 0; x < Count; ++x)
            s += static_cast<char>(Screen.CharAt(p.X + x, p.Y));
        return s;
    }
    // Characters From..From+Count of Bytes, blanks past their end: the
    // character column of a line.
    static std::string Raw(const std::vector<Byte>& Bytes, std::size_t From) {
        std::string s(16, ' ');
        for (std::size_t i = 0; i < 16 && From + i < Bytes.size(); ++i)
            s[i] = static_cast<char>(Bytes[From + i]);
        return s;
    }
    static std::string SeparatorOnly() {
        return std::string(CStart - 2, ' ') + "\xB3" + std::string(16, ' ');
    }
    static std::vector<Byte> Counting(std::size_t N) {
        std::vector<Byte> v(N);
        for (std::size_t i = 0; i < N; ++i)
            v[i] = static_cast<Byte>(i);
        return v;
    }
};

// Control characters, the blank, letters, DEL, box characters and the top
// of the upper half: all shown as their own cell codes.
const std::vector<Byte> Mixed20 = {0x00, 0x07, 0x0A, 0x0D, 0x1B, 0x20, 0x41, 0x7E, 0x7F, 0x80,
                                   0x9B, 0xB3, 0xC9, 0xDB, 0xE1, 0xFF, 0x09, 0x61, 0xFE, 0x00};
std::vector<Byte> Steps32() {
    std::vector<Byte> v(32);
    for (int i = 0; i < 32; ++i)
        v[i] = static_cast<Byte>(i * 8);
    return v;
}

TEST_F(HexViewerTest, DumpsEachLineAsOffsetHexSeparatorAndRawCharacters) {
    const std::vector<Byte> steps = Steps32();
    const std::string blanks36(36, ' ');
    struct Case {
        const char* Name;
        std::vector<Byte> Bytes;
        Longint ASize;
        std::vector<std::string> Rows; // the dump lines; all rows below: separator only
    } cases[] = {
        {"20 bytes: a full and a part line",
         Mixed20,
         20,
         {"0000: 00 07 0A 0D 1B 20 41 7E 7F 80 9B B3 C9 DB E1 FF \xB3" + Raw(Mixed20, 0),
          "0010: 09 61 FE 00 " + blanks36 + "\xB3" + Raw(Mixed20, 16)}},
        {"only the low 16 bits of the size count",
         Mixed20,
         0x10000 + 20,
         {"0000: 00 07 0A 0D 1B 20 41 7E 7F 80 9B B3 C9 DB E1 FF \xB3" + Raw(Mixed20, 0),
          "0010: 09 61 FE 00 " + blanks36 + "\xB3" + Raw(Mixed20, 16)}},
        {"32 bytes: exactly two lines",
         steps,
         32,
         {"0000: 00 08 10 18 20 28 30 38 40 48 50 58 60 68 70 78 \xB3" + Raw(steps, 0),
          "0010: 80 88 90 98 A0 A8 B0 B8 C0 C8 D0 D8 E0 E8 F0 F8 \xB3" + Raw(steps, 16)}},
        {"an empty block", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        THexWindow* w = Open(c.Bytes, c.ASize);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->Interior->Size, (TPoint{VWidth, 13}));
        for (int y = 0; y < w->Interior->Size.Y; ++y) {
            std::string want = y < static_cast<int>(c.Rows.size()) ? c.Rows[y] : SeparatorOnly();
            EXPECT_EQ(Cells(w, y), want) << "row " << y;
        }
        // Every cell in the cyan window's text colour (application entry 21).
        TPoint last = w->Interior->MakeGlobal({VWidth - 1, 12});
        EXPECT_EQ(Screen.AttrAt(last.X, last.Y), (*App->GetPalette())[21]);
        EXPECT_EQ(Screen.AttrAt(last.X - VWidth + 1, last.Y - 12), (*App->GetPalette())[21]);
        Message(TProgram::Desktop, evCommand, cmClose, w);
    }
}

TEST_F(HexViewerTest, ScrollsTheLargestBlockToItsLastOffset) {
    THexWindow* w = Open(Counting(65280), 65280);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Interior->MaxLines, 4080);
    EXPECT_EQ(Cells(w, 12, 5), "00C0:");

    Screen.PutKey(kbCtrlPgDn);
    App->RunQueued();
    EXPECT_EQ(w->Interior->Delta.Y, 4080 - 13);
    EXPECT_EQ(Cells(w, 11, 5), "FEE0:");
    EXPECT_EQ(Cells(w, 12, CStart - 1),
              "FEF0: F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF \xB3");

    Screen.PutKey(kbUp);
    App->RunQueued();
    EXPECT_EQ(Cells(w, 12, 5), "FEE0:");
    Screen.PutKey(kbCtrlPgUp);
    App->RunQueued();
    EXPECT_EQ(Cells(w, 0, 5), "0000:");
}

TEST_F(HexViewerTest, OpensCentredWithItsTitleAndGrowsNoWiderThanALine) {
    std::string longName(100, 'N');
    THexWindow* first = Open(Counting(65280), 65280, longName);
    THexWindow* w = Open(Counting(20), 20, "DATEI.BIN");
    ASSERT_NE(w, nullptr);
    // Several windows stay open side by side.
    EXPECT_NE(first, w);
    EXPECT_GE(TProgram::Desktop->IndexOf(first), 0);
    EXPECT_EQ(first->Title, std::string(79, 'N'));

    // 73 x 15 in the middle of the 80 x 23 desktop.
    EXPECT_EQ(w->GetBounds(), TRect(3, 4, 76, 19));
    // A larger screen and back: the window is as it was.
    TProgram::Desktop->ChangeBounds(TRect(0, 1, 100, 29));
    TProgram::Desktop->ChangeBounds(TRect(0, 1, 80, 24));
    EXPECT_EQ(w->GetBounds(), TRect(3, 4, 76, 19));
    EXPECT_NE(DeskRow(w->Origin.Y, w->Origin.X, 73).find(" DATEI.BIN "), std::string::npos);
    EXPECT_EQ(w->Flags, wfMove | wfGrow | wfClose | wfZoom);
    EXPECT_EQ(w->Number, wnNoNumber);
    // The scroll bar stands in the right frame column.
    EXPECT_EQ(DeskRow(w->Origin.Y + 1, w->Origin.X + 72, 1), "▲");

    TPoint minSize, maxSize;
    w->SizeLimits(minSize, maxSize);
    EXPECT_EQ(maxSize, (TPoint{73, 23}));
    Message(TProgram::Desktop, evCommand, cmZoom, w);
    EXPECT_EQ(w->GetBounds(), TRect(0, 0, 73, 23));
    EXPECT_EQ(w->Interior->Size, (TPoint{VWidth, 21}));

    // A narrower window cuts the lines at the viewer's edge.
    TRect narrow(0, 0, 40, 10);
    w->Locate(narrow);
    EXPECT_EQ(w->Interior->Size, (TPoint{38, 8}));
    EXPECT_EQ(Cells(w, 0, 38), "0000: 00 01 02 03 04 05 06 07 08 09 0A");
    EXPECT_EQ(DeskRow(1, 39, 1), "▲");
}

TEST_F(HexViewerTest, TheBlockIsFreedWhenTheWindowCloses) {
    const std::int64_t block = 65280;
    std::int64_t before = Heap_Live_Bytes();
    THexWindow* w = Open(Counting(65280), 65280);
    ASSERT_NE(w, nullptr);
    EXPECT_GE(Heap_Live_Bytes() - before, block);

    Screen.PutKey(kbAltF3);
    App->RunQueued();
    EXPECT_EQ(TProgram::Desktop->Current, nullptr);
    EXPECT_LT(Heap_Live_Bytes() - before, block);

    // Without a desktop the block goes at once.
    TDesktop* desktop = TProgram::Desktop;
    TProgram::Desktop = nullptr;
    before = Heap_Live_Bytes();
    ViewBufAsHex("F", std::make_unique<Byte[]>(65280), 65280);
    EXPECT_EQ(Heap_Live_Bytes(), before);
    TProgram::Desktop = desktop;
}

} // namespace
