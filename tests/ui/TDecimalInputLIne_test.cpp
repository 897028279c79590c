#include "ui/TDecimalInputLIne.h"

#include <cstring>

#include "tv/views/TButton.h"
#include "tv/views/TDialog.h"
#include "ui/TRangedDecimalInputLIne.h"
#include "ui/UiTestSupport.h"

namespace {

class DecimalInputTest : public UiTest {};

TEST_F(DecimalInputTest, ShowsAndReadsValuesAtTheirSize) {
    struct Case {
        Integer Bytes;
        bool Hex;
        Longint Value;
        const char* Text;
        int MaxLen;
    };
    const Case cases[] = {
        {1, false, 255, "255", 3},
        {2, false, 7, "7    ", 5},
        {4, false, -5, "-5        ", 10},
        {2, true, 0xBEEF, "BEEF", 4},
        {4, true, 0x00ABCDEF, "00ABCDEF", 8},
        {1, true, 0x0A, "0A", 2},
    };
    for (const Case& c : cases) {
        TDecimalInputLIne line(TRect(0, 0, 12, 1), c.Bytes, c.Hex);
        EXPECT_EQ(line.MaxLen, c.MaxLen) << c.Text;
        EXPECT_EQ(line.DataSize(), c.Bytes);
        Byte in[4] = {};
        auto u = static_cast<std::uint32_t>(c.Value);
        for (int i = 0; i < 4; ++i)
            in[i] = static_cast<Byte>(u >> (8 * i));
        line.SetData(in);
        EXPECT_EQ(line.Data, c.Text);
        Byte out[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        line.GetData(out);
        EXPECT_EQ(std::memcmp(out, in, static_cast<std::size_t>(c.Bytes)), 0) << c.Text;
        // Never more than the bound size is written.
        EXPECT_EQ(out[c.Bytes], 0xEE) << c.Text;
    }
}

TEST_F(DecimalInputTest, NotANumberReadsAsZero) {
    TDecimalInputLIne line(TRect(0, 0, 12, 1), 4, false);
    line.Data = "12ab";
    Longint v = 99;
    line.GetData(&v);
    EXPECT_EQ(v, 0);
}

TEST_F(DecimalInputTest, RangedLineKeepsItsDialogOpenWhileOutOfRange) {
    struct Case {
        const char* Typed;
        Word Ends;
        Longint Value;
    };
    // Out of range: OK does nothing, so the dialog only ends when the
    // guard cancels it after the input ran out.
    const Case cases[] = {{"150\r", cmCancel, 0}, {"50   \r", cmOK, 50}, {"100\r", cmOK, 100}};
    for (const Case& c : cases) {
        auto* d = new TDialog(TRect(10, 5, 40, 12), "Range");
        auto* line = new TRangedDecimalInputLIne(TRect(2, 2, 14, 3), 4, false, 0, 100);
        d->Insert(line);
        d->Insert(new TButton(TRect(2, 4, 12, 6), "O~K~", cmOK, bfDefault));
        line->Select();
        Longint v = 0;
        d->SetData(&v);
        Screen.PutText(c.Typed);
        Word r = TProgram::Desktop->ExecView(d);
        EXPECT_EQ(r, c.Ends) << c.Typed;
        if (r == cmOK) {
            d->GetData(&v);
            EXPECT_EQ(v, c.Value) << c.Typed;
        }
        delete d;
    }
}

TEST_F(DecimalInputTest, RangedLineJudgesTheTextAsTyped) {
    TRangedDecimalInputLIne line(TRect(0, 0, 12, 1), 2, false, 512, 4096);
    line.Data = "511";
    EXPECT_FALSE(line.Valid(cmOK));
    line.Data = "4096 ";
    EXPECT_TRUE(line.Valid(cmOK));
    line.Data = "4097";
    EXPECT_FALSE(line.Valid(cmOK));
}

} // namespace
