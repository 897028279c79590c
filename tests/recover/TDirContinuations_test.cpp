// Linking directory continuations without a FAT, on hand-built directory
// clusters of one sector (16 entries): each rule alone, their order of
// strength, and what stays lost or alone.

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "nfs/TVerzEintrag.h"
#include "recover/TDirContinuations.h"
#include "shared/DrDef.h"
#include "storage/SwapStream.h"
#include "support/EntryBuilder.h"

namespace {

constexpr Longint LAST = 200;
constexpr int ENTRIES = 16;

std::string Raw83(const std::string& FullName) {
    std::size_t dot = FullName.find('.');
    std::string name = FullName.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : FullName.substr(dot + 1);
    return (name + "        ").substr(0, 8) + (ext + "   ").substr(0, 3);
}
REntryBytes File(const std::string& Name, Longint Start, Longint Length = 100) {
    return Make_File(Raw83(Name), Start, Length);
}
REntryBytes Dir(const std::string& Name, Longint Start) {
    return Make_File(Raw83(Name), Start, 0, faDirectory);
}
REntryBytes Deleted(REntryBytes E) {
    E[0] = 0xE5;
    return E;
}

// A disk of one-sector clusters in memory, with their classes.
struct ODisk : ODirClusterSource {
    std::map<Longint, std::vector<Byte>> Clusters;
    std::unique_ptr<TClusterClassification> CC;
    std::string Saved = Get_Stream_Strategy();
    ODisk() {
        Set_Stream_Strategy("M");
        CC = std::make_unique<TClusterClassification>(LAST);
    }
    ~ODisk() override { Set_Stream_Strategy(Saved); }

    const Byte* Cluster(Longint Cl) override { return Bytes(Cl).data(); }
    const Byte* First_Sector(Longint Cl) override { return Bytes(Cl).data(); }
    std::vector<Byte>& Bytes(Longint Cl) {
        auto& b = Clusters[Cl];
        b.resize(ENTRIES * 32);
        return b;
    }
    void Put(Longint Cl, int Slot, const REntryBytes& E) {
        std::copy(E.begin(), E.end(), Bytes(Cl).begin() + Slot * 32);
    }
    // Files F<n> of one cluster each from slot First on, starting at Start.
    void Files(Longint Cl, int First, int Last, Longint Start, const std::string& Prefix) {
        for (int s = First; s <= Last; ++s)
            Put(Cl, s, File(Prefix + std::to_string(s) + ".JPG", Start + (s - First)));
    }
    // A directory's first cluster: "." and "..", read as a directory.
    void Dir_Start(Longint Cl, Longint Parent) {
        Put(Cl, 0, Make_File(".          ", Cl, 0, faDirectory));
        Put(Cl, 1, Make_File("..         ", Parent, 0, faDirectory));
        CC->SetClass(Cl, clDirStart | clAssigned);
    }
    void Cont(Longint Cl) { CC->SetClass(Cl, clDirCont); }

    RDirLinks Link(std::function<bool()> Stop = {}) {
        RDirLinkSettings s;
        s.Stop = std::move(Stop);
        s.LastCluster = LAST;
        s.ClusterBytes = 512;
        s.Entries = ENTRIES;
        s.Acceptance = 50;
        return Link_Dir_Continuations(*this, *CC, s, [this](const std::string& l) { Log.push_back(l); });
    }
    std::vector<std::string> Log;
};

// Where the link put continuation Cl: "dir:how", "lost dir:how", or "".
std::string Placed(const RDirLinks& L, Longint Cl) {
    for (const RContPlacement& p : L.Placements)
        for (std::size_t k = 0; k < p.Clusters.size(); ++k)
            if (p.Clusters[k] == Cl)
                return std::string(p.Lost ? "lost " : "") + std::to_string(p.Dir) + ":" + p.How[k];
    return "";
}

TEST(DirClusterFacts, TellFullnessNamesCutOffAndWhereTheDataLies) {
    ODisk d;
    d.Dir_Start(10, 0);
    d.Files(10, 2, 13, 11, "F"); // 11..22
    const REntryBytes longOne = File("LONGNA~1.TXT", 40, 700); // 2 clusters: 40, 41
    const Byte sum = Short_Name_Checksum(longOne.data());
    d.Put(10, 14, Make_Lfn(0x43, u"ending", sum));
    d.Put(10, 15, Make_Lfn(0x02, u"abcdefghijklm", sum));
    ODirClusterFacts f = Read_Dir_Cluster_Facts(10, d.Cluster(10), ENTRIES, 512, LAST);
    EXPECT_TRUE(f.Full);
    EXPECT_EQ(f.TailChecksum, sum);
    EXPECT_EQ(f.TailOrdinal, 2);
    EXPECT_EQ(f.FirstStart, 11);
    EXPECT_EQ(f.LastEnd, 22);
    EXPECT_EQ(f.HeadChecksum, -1); // "." opens it

    d.Put(11, 0, Make_Lfn(0x01, u"nopqrstuvwxyz", sum));
    d.Put(11, 1, longOne);
    d.Put(11, 2, Deleted(Dir("OLD", 60)));
    f = Read_Dir_Cluster_Facts(11, d.Cluster(11), ENTRIES, 512, LAST);
    EXPECT_FALSE(f.Full);
    EXPECT_EQ(f.HeadChecksum, sum);
    EXPECT_EQ(f.HeadOrdinal, 1);
    EXPECT_EQ(f.FirstStart, 40);
    EXPECT_EQ(f.LastEnd, 41);
    EXPECT_EQ(f.DeletedSubDirs, (std::vector<Longint>{60}));
    EXPECT_EQ(f.TailChecksum, -1);
}

// A camera's folder: its first cluster full of photos, the next cluster of
// the folder taken after their data, the next photos after that.
TEST(LinkDirContinuations, AllocationOrderFindsTheFolderOfEachContinuation) {
    ODisk d;
    d.Put(2, 0, Dir("DCIM100", 3));
    d.Put(2, 1, Dir("DCIM101", 60));
    d.Dir_Start(3, 0);
    d.Files(3, 2, 15, 4, "A"); // 4..17
    d.Cont(18);
    d.Files(18, 0, 5, 19, "B"); // 19..24, then the end
    d.Dir_Start(60, 0);
    d.Files(60, 2, 15, 61, "C"); // 61..74
    d.Cont(75);
    d.Files(75, 0, 15, 76, "D"); // 76..91, full
    d.Cont(92);
    d.Files(92, 0, 2, 93, "E");
    const RDirLinks l = d.Link();
    EXPECT_EQ(Placed(l, 18), "3:A");
    EXPECT_EQ(Placed(l, 75), "60:A");
    EXPECT_EQ(Placed(l, 92), "60:A");
    EXPECT_TRUE(l.Unlinked.empty());
    // In the directory's order.
    ASSERT_EQ(l.Placements.size(), 2u);
    EXPECT_EQ(l.Placements[1].Clusters, (std::vector<Longint>{75, 92}));
}

TEST(LinkDirContinuations, AStopLinksNothing) {
    ODisk d;
    d.Put(2, 0, Dir("DCIM100", 3));
    d.Dir_Start(3, 0);
    d.Files(3, 2, 15, 4, "A");
    d.Cont(18);
    d.Files(18, 0, 5, 19, "B");
    int asked = 0;
    EXPECT_EQ(Placed(d.Link([&] { return ++asked > 0; }), 18), "");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Placed(d.Link([] { return false; }), 18), "3:A");
}

TEST(LinkDirContinuations, StrongerEvidenceWinsAndContradictionsAreNotLinked) {
    struct RCase {
        const char* What;
        bool LongName, Parent;
        const char* Want;
    } cases[] = {
        {"the long name runs on from directory 3", true, false, "3:L"},
        {"its sub-directory names directory 30", false, true, "30:P"},
        {"both, and they disagree: the parent entry holds", true, true, "30:P"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        ODisk d;
        d.Dir_Start(3, 0);
        d.Files(3, 2, 14, 4, "A"); // 4..16
        const REntryBytes cut = File("PHOTO~1.JPG", 150);
        const Byte sum = Short_Name_Checksum(cut.data());
        d.Put(3, 15, c.LongName ? Make_Lfn(0x42, u"Photo of the ", sum) : File("A15.JPG", 17));
        d.Dir_Start(30, 0);
        d.Files(30, 2, 15, 31, "C"); // 31..44: its files end nearest below 150
        d.Cont(100);
        d.Put(100, 0, c.LongName ? Make_Lfn(0x01, u"sea at dawn.j", sum) : File("X.JPG", 150));
        d.Put(100, 1, cut);
        d.Put(100, 2, Dir(c.Parent ? "SUB" : "NOTADIR", c.Parent ? 120 : 0));
        if (c.Parent)
            d.Dir_Start(120, 30);
        const RDirLinks l = d.Link();
        EXPECT_EQ(Placed(l, 100), c.Want);
    }
}

TEST(LinkDirContinuations, ContinuationsLinkedOnlyToEachOtherFormOneLostDirectory) {
    ODisk d;
    // Two clusters of a directory whose first cluster is gone, a long name
    // running from one into the other; and one cluster with nothing to go
    // by (its files lie below every full cluster's data).
    const REntryBytes cut = File("REPORT~1.DOC", 170, 1500);
    const Byte sum = Short_Name_Checksum(cut.data());
    d.Cont(100);
    d.Files(100, 0, 14, 101, "G");
    d.Put(100, 15, Make_Lfn(0x42, u"Annual report", sum));
    d.Cont(140);
    d.Put(140, 0, Make_Lfn(0x01, u" two thousand", sum));
    d.Put(140, 1, cut);
    d.Cont(160);
    d.Put(160, 0, File("ALONE.TXT", 5, 3000));
    const RDirLinks l = d.Link();
    EXPECT_EQ(Placed(l, 140), "lost 100:L");
    EXPECT_EQ(Placed(l, 160), "");
    EXPECT_EQ(l.Unlinked, (std::vector<Longint>{160}));
    ASSERT_EQ(l.UnlinkedFiles.size(), 1u);
    EXPECT_EQ(l.UnlinkedFiles[0].Start, 5);
    EXPECT_EQ(l.UnlinkedFiles[0].End, 10);
}

TEST(LinkDirContinuations, EachClusterHasOneSuccessorAndNoChainCloses) {
    ODisk d;
    d.Dir_Start(3, 0);
    d.Files(3, 2, 15, 4, "A"); // 4..17
    // Both would follow 3 by allocation order; the nearer one does, the
    // other follows it.
    d.Cont(18);
    d.Files(18, 0, 15, 20, "B"); // 20..35, full
    d.Cont(19);
    d.Files(19, 0, 3, 36, "C");
    const RDirLinks l = d.Link();
    EXPECT_EQ(Placed(l, 18), "3:A");
    EXPECT_EQ(Placed(l, 19), "3:A");
    ASSERT_EQ(l.Placements.size(), 1u);
    EXPECT_EQ(l.Placements[0].Clusters, (std::vector<Longint>{18, 19}));
}

TEST(LinkDirContinuations, AClusterInsideAFileInOnePieceIsNotTakenByAllocationOrder) {
    ODisk d;
    d.Dir_Start(3, 0);
    d.Files(3, 2, 14, 4, "A"); // 4..16
    d.Put(3, 15, File("BIG.BIN", 17, 20 * 512)); // 17..36 in one piece
    d.Cont(25); // reads like entries, but lies inside BIG.BIN
    d.Files(25, 0, 3, 40, "X");
    const RDirLinks l = d.Link();
    EXPECT_EQ(Placed(l, 25), "");
}

} // namespace
