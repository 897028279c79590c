// Long names gathered from the directories of the new file system, and the
// body of the long-name batch.

#include <gtest/gtest.h>
#include <map>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/OWalkControl.h"
#include "support/NfsVolume.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"

namespace {

// The checksum of an 11-byte short name that its long-name fragments carry.
Byte Checksum(const REntryBytes& Short) {
    unsigned sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = (((sum & 1) << 7) + (sum >> 1) + Short[i]) & 0xFF;
    return static_cast<Byte>(sum);
}

// The slots of a long name as they lie on the disk, last fragment first,
// followed by the short entry. Sum overrides the checksum (-1: the right one).
std::vector<REntryBytes> Named(const std::u16string& Long, const REntryBytes& Short, int Sum = -1) {
    const Byte sum = Sum < 0 ? Checksum(Short) : static_cast<Byte>(Sum);
    const int n = static_cast<int>((Long.size() + 12) / 13);
    std::vector<REntryBytes> v;
    for (int k = n; k >= 1; --k)
        v.push_back(Make_Lfn(static_cast<Byte>(k == n ? (0x40 | k) : k),
                             Long.substr((k - 1) * 13, 13), sum));
    v.push_back(Short);
    return v;
}

REntryBytes Deleted(REntryBytes E) {
    E[0] = 0xE5;
    return E;
}

struct LfnTest : testing::Test {
    TTestHost Host;
    bool Logged_Prefix(const std::string& Prefix) const {
        for (const auto& l : Host.Lines)
            if (l.rfind(Prefix, 0) == 0)
                return true;
        return false;
    }
};

TEST_F(LfnTest, NamesOfTheRootDirectory) {
    const REntryBytes longFi = Make_File("LONGFI~1TXT", 50, 100);
    struct RCase {
        const char* What;
        std::vector<std::vector<REntryBytes>> Slots; // in order from slot 0
        std::map<Longint, std::string> Names;        // start cluster: name expected
        const char* Warning;                         // a line start expected, or ""
    } cases[] = {
        {"two fragments", {Named(u"Long file name.txt", longFi)}, {{50, "Long file name.txt"}}, ""},
        {"no ~ in the short name",
         {Named(u"Long file name.txt", Make_File("LONGFILETXT", 51, 100))},
         {{51, ""}},
         ""},
        {"no end mark before the fragments",
         {{Make_Lfn(2, u"e.txt", Checksum(longFi)), Make_Lfn(1, u"Long file nam", Checksum(longFi)),
           longFi}},
         {{50, ""}},
         ""},
        {"Windows characters become DOS ones",
         {Named(u"B\u00e4r.txt", Make_File("BR~1    TXT", 52, 10))},
         {{52, "B\x84r.txt"}},
         ""},
        {"the first of two names for one cluster stays",
         {Named(u"First name.txt", Make_File("FIRSTN~1TXT", 53, 10)),
          Named(u"Second name.txt", Make_File("SECOND~1TXT", 53, 10))},
         {{53, "First name.txt"}},
         "***WARNING: ADD_LFN attempts to overwrite previous entry"},
        // A deleted name's fragments carry $E5, which looks like an end mark.
        {"a deleted name",
         {{Deleted(Make_Lfn(0x42, u"e.txt", Checksum(longFi))),
           Deleted(Make_Lfn(1, u"Long file nam", Checksum(longFi))), longFi}},
         {{50, ""}},
         ""},
        {"a deleted short entry",
         {Named(u"Gone away.txt", Deleted(Make_File("GONEAW~1TXT", 54, 10)))},
         {{54, ""}},
         ""},
        // Fragments of another short entry: a directory with a lost slot.
        {"the checksum of another entry",
         {Named(u"Long file name.txt", longFi, Checksum(longFi) ^ 1)},
         {{50, ""}},
         ""},
        {"an entry between fragments and short entry",
         {{Make_Lfn(0x41, u"Stray.txt", Checksum(longFi)), Make_File("OTHER   TXT", 55, 1),
           longFi}},
         {{50, ""}, {55, ""}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TNfsVolume v;
        v.Clear(2);
        int slot = 0;
        for (const auto& group : c.Slots)
            for (const auto& e : group)
                v.Put_Slot(2, slot++, e);
        v.Root();
        v.Sorted();
        Host.Lines.clear();
        v.D->Get_Lfns();
        EXPECT_TRUE(Host.Logged("Retrieving long file names..."));
        for (const auto& [cl, name] : c.Names) {
            EXPECT_EQ(v.D->Nfs->LFN->Get_LFN(cl), name) << cl;
            EXPECT_EQ(Host.Logged("LFN added: " + name), !name.empty());
        }
        EXPECT_EQ(Logged_Prefix(c.Warning[0] != 0 ? c.Warning : "***WARNING"), c.Warning[0] != 0);
        EXPECT_EQ(Host.Broadcasts.back().Command, cmChangeRecoveryProgress);
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(Host.Broadcasts.back().InfoPtr), -1);
    }
}

TEST_F(LfnTest, NamesGoOnAcrossTheClustersOfTheChainAndDummiesAreRead) {
    TNfsVolume v;
    v.Clear(2);
    v.Root();
    // DOCS: clusters 20 and 21 in the new FAT; its name of four fragments
    // starts in the last two slots of cluster 20.
    v.File(Make_File("DOCS       ", 20, 0, faDirectory), 0);
    v.D->Nfs->Fat->PutEntry(20, 21);
    v.D->Nfs->Fat->PutEntry(21, FAT_CLOSED_END);
    v.Clear(20);
    v.Clear(21);
    const auto named =
        Named(u"A name of forty characters or so, long.txt", Make_File("ANAMEO~1TXT", 60, 10));
    ASSERT_EQ(named.size(), 5u);
    for (int i = 0; i < 5; ++i)
        v.Put_Slot(i < 2 ? 20 : 21, i < 2 ? 62 + i : i - 2, named[static_cast<std::size_t>(i)]);
    // A dummy directory: its cluster has no chain in the new FAT.
    TVerzEintrag dummy("0000001E", "", faDirectory, "12:00:00", "20240101", 30, 0, 0);
    v.Raw_File(dummy, 0, {});
    v.Clear(30);
    int slot = 0;
    for (const auto& e : Named(u"In a lost cluster.txt", Make_File("INALOS~1TXT", 61, 10)))
        v.Put_Slot(30, slot++, e);
    v.Sorted();
    v.D->Get_Lfns();
    EXPECT_EQ(v.D->Nfs->LFN->Get_LFN(60), "A name of forty characters or so, long.txt");
    EXPECT_EQ(v.D->Nfs->LFN->Get_LFN(61), "In a lost cluster.txt");
}

TEST_F(LfnTest, TheBatchRenamesTheFilesWithLongNames) {
    TNfsVolume v;
    v.Clear(2);
    int slot = 0;
    for (const auto& e : Named(u"Long file name.txt", Make_File("LONGFI~1TXT", 50, 100)))
        v.Put_Slot(2, slot++, e);
    v.Root();
    v.File(Make_File("LONGFI~1TXT", 50, 100), 0, {50});
    v.Sorted();
    v.D->Get_Lfns();
    TMemoryStream bat(0, 0);
    WalkControl.ReturnTo = 0; // left over from a cancelled walk
    v.D->Create_Lfn_Batch(bat);
    const std::int64_t size = bat.GetSize();
    std::string body(static_cast<std::size_t>(size), '\0');
    bat.Seek(0);
    bat.Read(body.data(), body.size());
    EXPECT_EQ(body, "ren \"\\ROOT\\LONGFI~1.TXT\" \"Long file name.txt\"\r\n");

    // Without a long-name table there is nothing to write.
    v.D->Nfs->LFN.reset();
    TMemoryStream none(0, 0);
    v.D->Create_Lfn_Batch(none);
    EXPECT_EQ(none.GetSize(), 0);
}

} // namespace
