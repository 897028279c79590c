#include "ui/TDrive.h"

#include <sstream>

#include "support/TFakeSectorReader.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"
#include "ui/TAskCopyDlg.h"
#include "ui/UiTestSupport.h"

namespace {

class DriveTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        TDriveHandler::Register();
        TDrive::Register();
        D = TDrive::Init(0x80, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, 0x80,
                                                     std::make_unique<TFakeSectorReader>(4096)));
        ASSERT_NE(D, nullptr);
        D->Cluster.Size = 8;
        D->Cluster.StartSektor = 976;
        D->Cluster.Last = 2377;
    }
    bool Logged_Report() const {
        return Host.Logged("STRUCTURE-INFORMATION FOR DRIVE: 128") &&
               Host.Logged("No Fat fragments found") && Host.Logged("Data at cluster 2");
    }
    TTestHost Host;
    std::unique_ptr<TDrive> D;
};

TEST_F(DriveTest, NewDriveHasTheCopyDefaults) {
    EXPECT_EQ(D->CopyOptions.Dest, "");
    EXPECT_EQ(D->CopyOptions.FileMask, "*.*");
    EXPECT_EQ(D->CopyOptions.Options, acIncludeSubs);
    EXPECT_EQ(D->ObjType(), 1500);
    EXPECT_EQ(D->TotalSectors, 4096);
}

TEST_F(DriveTest, StreamFormEndsWithTheNinetySixBytesOfCopyOptions) {
    D->CopyOptions.Dest = "/mnt/rescue/";
    D->CopyOptions.FileMask = "*.DOC";
    D->CopyOptions.Options = 0;
    TMemoryStream handlerOnly(0, 0);
    D->TDriveHandler::Store(handlerOnly);
    TMemoryStream s(0, 0);
    s.Put(D.get());
    ASSERT_EQ(s.Status, stOk);
    // Type word, the handler's form, then 81 + 13 + 2 bytes.
    ASSERT_EQ(s.GetSize(), 2 + handlerOnly.GetSize() + 96);
    std::vector<Byte> all(static_cast<std::size_t>(s.GetSize()));
    s.Seek(0);
    s.Read(all.data(), all.size());
    const Byte* tail = all.data() + all.size() - 96;
    EXPECT_EQ(all[0] | (all[1] << 8), 1500);
    EXPECT_EQ(tail[0], 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail + 1), 12), "/mnt/rescue/");
    EXPECT_EQ(tail[81], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail + 82), 5), "*.DOC");
    EXPECT_EQ(tail[94] | (tail[95] << 8), 0);

    s.Seek(0);
    std::unique_ptr<TStreamable> back = s.Get();
    ASSERT_EQ(s.Status, stOk);
    auto* d = dynamic_cast<TDrive*>(back.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CopyOptions.Dest, "/mnt/rescue/");
    EXPECT_EQ(d->CopyOptions.FileMask, "*.DOC");
    EXPECT_EQ(d->CopyOptions.Options, 0);
    EXPECT_EQ(d->Cluster.StartSektor, 976);
    EXPECT_EQ(d->Drive, DRIVE_NOT_ATTACHED);
    EXPECT_EQ(d->PhysDrive, nullptr);
    EXPECT_TRUE(Host.Logged("Loading drive..."));
    EXPECT_TRUE(Host.Logged("Loading copy options..."));
    EXPECT_TRUE(Host.Logged("Storing copy options..."));

    // Cut anywhere inside the copy options: no object, the stream in error.
    for (std::size_t cut : {std::size_t{1}, std::size_t{50}, std::size_t{95}}) {
        TMemoryStream t(0, 0);
        t.Write(all.data(), all.size() - cut);
        t.Seek(0);
        EXPECT_EQ(t.Get(), nullptr) << cut;
        EXPECT_NE(t.Status, stOk) << cut;
    }
}

// The "Long names" box lives beside the stored options: the stored form is
// the same whichever way it is set, and its bit never reaches the stored
// option word, which the recovery file's readers take as "Include Subs"
// whatever bit is set.
TEST_F(DriveTest, TheLongNamesBoxIsNeverStored) {
    EXPECT_TRUE(D->CopyOptions.LongNames);
    std::string forms[2];
    for (bool longNames : {false, true}) {
        D->CopyOptions = {"/mnt/rescue/", "*.*", 0, longNames};
        TMemoryStream s(0, 0);
        s.Put(D.get());
        ASSERT_EQ(s.Status, stOk);
        forms[longNames].resize(static_cast<std::size_t>(s.GetSize()));
        s.Seek(0);
        s.Read(forms[longNames].data(), forms[longNames].size());
    }
    EXPECT_TRUE(forms[0] == forms[1]);
    const struct {
        Word Options;
        bool LongNames;
        Word Boxes;
    } cases[] = {{0, false, 0}, {acIncludeSubs, false, 1}, {0, true, 2}, {acIncludeSubs, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Boxes);
        const TAskCopyDlg::TDialogData data =
            TAskCopyDlg::To_Dialog_Data({"/mnt", "*.*", c.Options, c.LongNames});
        EXPECT_EQ(data[94] | (data[95] << 8), c.Boxes);
        const RAskCopyDaten back = TAskCopyDlg::From_Dialog_Data(data);
        EXPECT_EQ(back.Options, c.Options);
        EXPECT_EQ(back.LongNames, c.LongNames);
    }
}

TEST_F(DriveTest, AutomaticStructureConfirmationLogsTheReportWithoutShowingIt) {
    D->Automatic = true;
    EXPECT_EQ(D->Confirm_Structure(), IdentificationOk);
    EXPECT_TRUE(Logged_Report());
    EXPECT_TRUE(Host.Logged("Identification automatically accepted"));
    // Nothing was run modally: no key was needed, none went missing.
    EXPECT_EQ(App->Starved, 0);
}

TEST_F(DriveTest, StructureDialogAnswersByItsButtons) {
    struct Case {
        std::vector<Word> Keys;
        IdentificationResult Answer;
    };
    const Case cases[] = {
        {{kbEnter}, IdentificationOk},
        {{kbTab, kbEnter}, IdentificationContinue},
        {{kbTab, kbTab, kbEnter}, IdentificationCancel},
        {{kbEsc}, IdentificationCancel},
    };
    for (const Case& c : cases) {
        Host.Lines.clear();
        std::string shot;
        App->OnIdle = [&] {
            if (shot.empty()) {
                shot = Screen.Snapshot();
                for (Word k : c.Keys)
                    Screen.PutKey(k);
            }
        };
        EXPECT_EQ(D->Confirm_Structure(), c.Answer) << c.Keys.size();
        EXPECT_TRUE(Logged_Report());
        EXPECT_EQ(App->Starved, 0);
        std::vector<std::string> rows;
        std::istringstream in(shot);
        for (std::string l; std::getline(in, l);)
            rows.push_back(l);
        ASSERT_EQ(rows.size(), 25u);
        // The dialog at desktop (1, 1): title on screen row 2, the report
        // from row 3, the buttons on row 19.
        EXPECT_NE(rows[2].find("Drive structure"), std::string::npos);
        EXPECT_NE(rows[3].find("STRUCTURE-INFORMATION FOR DRIVE: 128"), std::string::npos);
        EXPECT_NE(rows[19].find("Ok"), std::string::npos);
        EXPECT_NE(rows[19].find("Search again"), std::string::npos);
        EXPECT_NE(rows[19].find("Cancel"), std::string::npos);
    }
}

TEST_F(DriveTest, ConfirmIsAYesNoBox) {
    struct Case {
        Word Key;
        bool Answer;
    };
    for (const Case c : {Case{kbEnter, true}, Case{kbTab, false}, Case{kbEsc, false}}) {
        std::string shot;
        App->OnIdle = [&] {
            if (shot.empty()) {
                shot = Screen.Snapshot();
                Screen.PutKey(c.Key);
                if (c.Key == kbTab)
                    Screen.PutKey(kbEnter);
            }
        };
        EXPECT_EQ(D->Confirm("Overwrite X.DOC?"), c.Answer) << c.Key;
        EXPECT_NE(shot.find("Overwrite X.DOC?"), std::string::npos);
        EXPECT_NE(shot.find("Yes"), std::string::npos);
        EXPECT_NE(shot.find("No"), std::string::npos);
    }
}

} // namespace
