#pragma once
// The recovery object of one disk: its sector source, the sector/cluster
// buffer and everything the recovery learns about the damaged volume (cluster
// geometry, the chosen FAT copy, the root directory, the new file system).
// The identification, collection and extraction steps are its methods; this
// part holds its fields, sector and cluster access, stream form and the
// intermediate ".rst" files.

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drive/CopyOutcome.h"
#include "drive/TEvaluationAhead.h"
#include "drive/TNumberStatistic.h"
#include "nfs/TDir.h"
#include "nfs/TFat.h"
#include "nfs/TFileSystem.h"
#include "recover/ODirClusterFacts.h"
#include "recover/RecoveryExtension.h"
#include "sector/TPhysicalDrive.h"
#include "shared/DrDef.h"
#include "storage/TSortedLongIntColl.h"
#include "storage/TStack.h"
#include "tv/objects/TStreamable.h"

// The cluster geometry; 522 bytes wherever it is stored.
struct RCluster {
    Word Size = 0;          // sectors per cluster; 0 = not identified
    Longint Last = 0;       // highest cluster number
    Longint StartSektor = 0;  // sector of cluster 0: cluster c starts at StartSektor + c * Size
    Byte Cl2Probe[SECTOR_SIZE] = {};  // first sector of cluster 2 when the geometry was accepted
};
constexpr int RCLUSTER_SIZE = 522;

// Where the chosen FAT copy lies; 520 bytes wherever it is stored.
struct RFatIdent {
    Longint Start = 0;  // first sector of the FAT copy; 0 = none
    Longint Ende = 0;   // last sector of the FAT copy
    Byte Probe[SECTOR_SIZE] = {};  // reserved, zero
};
constexpr int RFATIDENT_SIZE = 520;

constexpr Longint DRIVE_CHUNK_BUFFER = 16384;  // bytes: 32-sector chunks
constexpr Integer DRIVE_NOT_ATTACHED = 255;

// Cluster sizes in sectors that a volume and a stored geometry may have.
bool Cluster_Size_Valid(Longint Sectors);

// Recovery status values of the identification (cmChangeRecoveryStatus).
constexpr Longint rsIdentify = 256;             // identification started
constexpr Longint rsIdentifyClusterSize = 257;  // cluster size search
constexpr Longint rsIdentifyRootDir = 258;      // root directory
constexpr Longint rsIdentifyFat = 259;          // FAT identification

// One find of the cluster size search: a sector that begins with "." and
// "..", and the cluster its "." entry names.
class TSektorCluster : public TObject {
public:
    TSektorCluster(Longint ASektor, Longint ACluster) : Sektor(ASektor), Cluster(ACluster) {}
    Longint Sektor;
    Longint Cluster;
};

class TDriveHandler : public TStreamable {
public:
    // The drive object of drive ADrive with its whole-disk sector source;
    // nullptr when the source or the 512-byte buffer cannot be had.
    static std::unique_ptr<TDriveHandler> Init(Integer ADrive);
    // The same over a sector source of one's own (tests).
    static std::unique_ptr<TDriveHandler> Init(Integer ADrive, std::unique_ptr<TPhysicalDrive> Source);
    ~TDriveHandler() override;

    // The stream form: 1052 fixed bytes, then Fat, Hvz and Nfs as stream
    // objects. A loaded object has no sector source and Drive 255. nullptr
    // with S in error when the form is cut short or damaged (a cluster size
    // the identification cannot find, a part of another type).
    static std::unique_ptr<TStreamable> Load(TStream& S);
    Word ObjType() const override { return otDriveHandler; }
    void Store(TStream& S) const override;
    static void Register();

    // One sector into Buf; an unreadable or out-of-range sector gives zeros.
    void Get_Sektor(Longint Log_Sek);
    // The bytes Get_Sektor would put into Buf, read-only and without the
    // copy: in the sector source's chunk when it serves them (valid until the
    // next sector or cluster is read), else in Buf as Get_Sektor leaves it.
    const Byte* Sektor_View(Longint Log_Sek);
    // Cluster.Size sectors of cluster Cl into Buf (no more than it holds).
    void Get_Cluster(Longint Cl);
    // The sectors of a cluster that Get_Cluster puts into Buf: Cluster.Size,
    // never more than the buffer holds, whatever a damaged geometry says.
    Longint Buffered_Cluster_Sectors() const {
        return Cluster.Size < BufSize / SECTOR_SIZE ? Cluster.Size : BufSize / SECTOR_SIZE;
    }
    // Reads the clusters of Chain in order, no further than Length bytes,
    // and hands them to Put(Data, Offset, Count) a piece at a time: a run
    // of contiguous clusters (up to RUN_READ_BYTES) in one read of the
    // disk, or, where that read fails or there is no memory for it, one
    // cluster through Buf as the sector source gives it (unreadable sectors
    // as zeros, logged). Data is valid during the call. Put answers false to
    // stop. The bytes handed over. Piece: a page-aligned buffer of
    // RUN_READ_BYTES for the large reads, kept by a caller that reads many
    // short pieces (nullptr: one is had for the call).
    std::int64_t Read_Chain(const TChain& Chain, std::int64_t Length,
                            const std::function<bool(const Byte*, std::int64_t, std::int64_t)>& Put,
                            Byte* Piece = nullptr);
    static constexpr std::int64_t RUN_READ_BYTES = std::int64_t{1} << 20;
    Longint Cluster_to_Sektor(Longint Clu) const {
        return static_cast<Longint>(std::int64_t{Cluster.Size} * Clu + Cluster.StartSektor);
    }
    bool Is_Identified() const { return Cluster.Size != 0 && Hvz != nullptr; }

    // Scans from ThisSektor for two "."/".." sectors that agree on a
    // geometry; true with Cluster set and ThisSektor at the deciding find,
    // false at the end of the disk or on cancel. The finds stay on Stack
    // (owned by the caller) for a later search from the next sector.
    bool Identify_ClusterSize(TStack& Stack, Longint& ThisSektor);

    // The FAT copies from the chain fragments in front of the data area:
    // chooses one as Fat with FatIdent, and sets Cluster.Last to its size.
    // Starts from no FAT; false (Fat nullptr, FatIdent zero) when no copy
    // was usable. Needs the geometry (Cluster).
    bool Identify_FAT();
    // Votes of the chain fragments in the sectors ToSec down to FromSec for
    // the first sector of their FAT copy. The caller owns the statistic.
    std::unique_ptr<TNumberStatistic> Examine_Sectors_For_Fat(Longint FromSec, Longint ToSec);
    // Entries 0..CLast of the FAT copy that starts at sector FStart, as read
    // (all 32 bits), then cleared of junk and counted. nullptr when no table
    // of that size can be made. The caller owns the FAT.
    std::unique_ptr<TFat> Read_Fat(Longint FStart, Longint CLast);
    // For Identify_FAT when the vote gave no copy: the copies that the FAT
    // signatures in front of the data area begin (the last one up to the
    // data start, each other one up to the next signature), nearest the data
    // first, each tested against the chains the root entries of Hvz need.
    // The first that agrees becomes Fat with FatIdent, read by Read_Fat;
    // Cluster.Last stays the caller's to adjust. False, Fat untouched, when
    // none agrees. Reads only the candidates' sectors.
    bool Test_Fat_Candidates();
    // Without Fat: shows the no-FAT warning and lets the user state the
    // partition size (MBytes, 512 up to the geometry's), which sets
    // Cluster.Last. Cancelling or keeping the offered size changes nothing.
    void NoFat();
    // Logs "Clearing FAT...", disposes of Fat; FatIsQualified false.
    void Clear_Fat();

    // The identification driver: geometry search from the option's start
    // sector, root directory, FAT (or the partition size), and the user's
    // verdict on each candidate (Confirm_Structure). Identified afterwards
    // (Is_Identified) exactly when a candidate was accepted: a cancel, or a
    // search past the last candidate, leaves nothing identified. Buf then
    // holds a whole cluster. With /RST it loads the intermediate files
    // instead; with /KEEP it writes them at the end.
    void Identify();
    // The root directory entries of cluster 2 that are Valid and Qualified,
    // as Hvz ("ROOT" + drive number, ID 0). Always true.
    bool Read_Hvz();
    // Logs "Clearing main directory...", disposes of Hvz.
    void Clear_Hvz();
    // True when a file of L bytes fits on the volume; otherwise (a negative
    // L too) logs "***WARNING: disqualified file bigger then disk".
    bool File_Length_Ok(std::int64_t L) const;
    // True when Cl is not above Cluster.Last (no lower bound).
    bool Cluster_Start_Ok(Longint Cl) const { return Cl <= Cluster.Last; }

    // A yes/no question. Console form: Msg on ConsoleOut, then characters
    // from ConsoleIn until one of J N Y (either case); true unless N. The
    // end of the input answers No.
    virtual bool Confirm(const std::string& Msg);
    // The user's verdict on the current identification. Console form: with
    // Automatic the structure report goes to the log and the answer is
    // IdentificationOk; otherwise the report is logged, the geometry shown
    // on ConsoleOut and O, W or A (either case) read from ConsoleIn. The end
    // of the input answers IdentificationCancel.
    virtual IdentificationResult Confirm_Structure();

    // Buf holds NewSize bytes (its contents are lost); false when they cannot
    // be had (GetMemCheck with Description reports it, ending the program
    // when Stop is set).
    bool Set_Buf_Size(Word NewSize, const std::string& Description, bool Stop);

    // The intermediate files in the current directory: written with /KEEP,
    // read with /RST. A missing or unreadable file gives a zero record or no
    // object, without a message.
    void Save_Cluster();
    void Load_Cluster();
    void Save_FatIdent();
    void Load_FatIdent();
    void Save_Fat();
    void Load_Fat();
    void Save_Hvz();
    void Load_Hvz();

    // --- Directory evaluation and entry completion ---

    // The root directory entries of Hvz into Nfs (its CC, Fat and FET made):
    // first the synthetic root entry "ROOT" (directory, start cluster 2,
    // group -1, ID 0, cluster 2 clAssigned and closed in the new FAT), then
    // every qualified, live entry of a plausible length that no mask of the
    // exclusion list (Get_Hvz_Exclude, ";"-separated) names, under group 0.
    // Disposes of Hvz.
    void Verwerte_Hvz();
    // Evaluates directory cluster Cl (read into Buf) for the group InCl (2
    // counts as 0, the main group). A cluster whose share of invalid entries
    // exceeds the acceptance (percent) loses clDirStart and clDirCont and
    // stays unassigned; otherwise every qualified, live entry with a
    // plausible length and start is filed and Cl becomes clAssigned. Below
    // 30000 bytes of free heap nothing changes.
    void Verwerte_SubDir(Longint Cl, Longint InCl);
    // For every directory of the file entry table, those added meanwhile
    // too: its chain in the damaged Fat; each later cluster that is clDirCont
    // and not yet assigned is evaluated into the directory's group and
    // appended to the directory's chain in the new FAT. Nothing without Fat.
    void Make_Fat_Dir_Cont();
    // Without a FAT: links the directory continuations read so far to their
    // directories (Link_Dir_Continuations: parent entries, long names cut
    // at a cluster's end, allocation order), evaluates each into its
    // directory's group and appends it to the directory's chain in the new
    // FAT; continuations linked only to each other become one lost group.
    // The directory's entry records how (its retrieval text: "C" and the
    // letters P, L, A, N). What stays unlinked is kept in UnreadDirConts and
    // UnreadFiles for the first completion pass.
    void Link_Dir_Conts();
    // Polls the application's cancel (Esc, Ctrl-C) inside a long stage of
    // the collection: a yes is kept in CancelAsked, so that the stage can
    // stop its loop and the collection acts on it between stages.
    bool Poll_Cancel();
    bool CancelAsked = false;
    // Continuations that Link_Dir_Conts left for the orphan pass, and the
    // files they list: the first completion pass gives their clusters to
    // nobody else. Not stored.
    std::vector<Longint> UnreadDirConts;
    std::vector<OExtent> UnreadFiles;
    // How Link_Dir_Conts placed each continuation (P, L, A, N), by cluster.
    // Kept in the recovery file after the drive object.
    std::map<Longint, char> ContPlacements;
    // What the recovery file keeps beyond the drive object's stream form:
    // the placements, the long names and the deleted files of the file
    // entry table (which the stream form leaves out).
    RRecoveryExtension Found_Beyond() const;
    // Takes them back; the deleted files go into the file entry table again
    // and the directory tree is made anew with them.
    void Set_Found_Beyond(const RRecoveryExtension& X);
    // With the option opDeleted: every deleted entry of the directory
    // clusters the recovery read (and of the deleted directories whose
    // first cluster still lists them) is filed as a deleted file
    // (recover/Deleted_Files.h: the name's first character "_", its long
    // name where its deleted fragments hold one, a new ID above the last
    // cluster for a file, the first cluster for a directory). Each takes a
    // chain by contiguity over clusters that no live file or directory and
    // no other deleted file holds, and, with a FAT, that it has free; one
    // whose first cluster is held keeps no chain. Runs after the live files
    // are complete, so that they lose nothing. Needs a sorted table.
    void Collect_Deleted();
    // The copy takes deleted files too (Retrieve_from_FET, its count and the
    // long-name script). Not stored.
    bool CopyDeleted = false;
    // For as long as the handle lives, Nfs shows no deleted file: its file
    // entry table is one without them and the directory nodes of deleted
    // directories are out of its tree (Store writes that, the extension
    // keeps them). Nothing changes when there are none.
    std::shared_ptr<void> Set_Deleted_Aside() const;
    // The long names as the disk holds them (UTF-16), by start cluster, beside
    // the code page 850 ones of the long-name table; Get_Lfns gathers them.
    // Kept in the recovery file after the drive object.
    OUnicodeNames LongNames;
    // The long name of the entry starting at Cl as a file may be called
    // (UTF-8); empty when it has none.
    std::string Long_File_Name(Longint Cl) const { return Utf16_File_Name(LongNames.Get(Cl)); }
    // The host name (UTF-8, one component) of Entry in a copy. Without
    // LongNames its 8.3 name as Target_Name makes it. With LongNames its
    // long name (Long_File_Name) where it has one, cut to the 255
    // bytes a Linux name may take (at a character, its extension kept);
    // else its 8.3 name in the case its entry asks for (the lower-case bits
    // of the name and the extension: "readme.txt" has no long name) as
    // Target_Name makes it.
    std::string Host_Name(const TVerzEintrag& Entry, bool LongNames) const;
    static constexpr std::size_t LINUX_NAME_MAX_BYTES = 255;
    // One completion run: every entry whose start cluster carries all bits of
    // clFlags and is not yet assigned becomes a job; the jobs, smallest files
    // first, get a chain in the new FAT: the start and the next free clusters
    // above it; with clFatStart only where the damaged Fat agrees, or, with
    // FatForced, the damaged Fat's own chain when it has as many clusters as
    // the length needs and they are free. The chain's clusters become
    // clAssigned and the entry gets the retrieval method ("D", "S", "F",
    // "-F"). Needs a sorted file entry table.
    void Complete_Sub_Dir_Entries(Byte clFlags, bool FatForced);
    // Count bytes at byte Offset of a file of Length bytes whose clusters
    // are Chain's, into Out, a sector at a time; false beyond the length or
    // the chain.
    bool Read_Chain_Bytes(const TChain& Chain, std::int64_t Length, std::int64_t Offset, Byte* Out,
                          std::size_t Count);
    // The job value Blocks x 2^32 + (2^32 - Cluster): ascending values give
    // fewer Blocks first, then the higher Cluster.
    static std::int64_t Job2Comp(Longint Cluster, Longint Blocks);
    // The cluster of a job value (Cluster 1 to 2^31 - 1 come back as given).
    static Longint Job2Cluster(std::int64_t Job);

    // --- Collection pipeline, long names and extraction ---

    // The reconstruction of the identified volume into a new Nfs (an old one
    // is disposed of first): the class of every cluster, the damaged FAT's
    // view, root and sub directories, two completion passes, dummies, long
    // names (option opLfnSupport), the directory tree; then
    // Show_Virtual_Drive(false). A cancel at one of the checks leaves Nfs
    // nullptr and returns at once. /RST loads the two classification
    // snapshots, /KEEP saves them. The disk is only read.
    void Collect_Cluster();
    // Begins EarlyAhead for the geometry just found, where the disk allows
    // (TEvaluationAhead::Start, early).
    void Start_Early_Evaluation();
    // "cc.rst" and "cc_fr.rst" in the current directory: Nfs's classification
    // after the first evaluation and after the FAT scan, as one stream
    // object. Loading replaces Nfs->CC; a missing or unreadable file leaves
    // it nullptr. Nothing without Nfs.
    void Save_ClusterClassification();
    void Load_ClusterClassification();
    void Save_ClusterClassification_Fat_Related();
    void Load_ClusterClassification_Fat_Related();

    // Reads every directory of Nfs along its chain in the new FAT and files
    // the long name (code page 850) of each live short entry with "~" in its
    // name under the entry's start cluster in Nfs->LFN. A name whose
    // fragments do not belong to the short entry (checksum) is dropped.
    // Nothing without Nfs, its new FAT, FET or LFN.
    void Get_Lfns();
    // The "ren" lines of the long-name batch into Longbat (the head lines are
    // the caller's, LfnBatch.h); resets WalkControl. Nothing without Nfs or
    // its long-name table.
    void Create_Lfn_Batch(TStream& Longbat);
    // The "mv" lines of the long-name script into Script (the head lines are
    // the caller's, recover/Lfn_Script.h): for every entry below the root
    // whose host name in a long-name copy differs from the one in a copy
    // without (Host_Name), the rename of the second to the first, relative
    // to the directory that holds ROOT, the contents of a directory before
    // the directory itself, as the batch orders them. Resets WalkControl.
    // Nothing without Nfs or its file entry table.
    void Create_Lfn_Script(TStream& Script);

    // Copies the files of Group that match FileMask (DOS wildcards, cut to 12
    // characters), empty ones too, into the host directory ToPath (ending in
    // "/"), and with IncludeSubs every group below it into a directory named
    // by Target_Name. The directory that holds ToPath's directory is the
    // destination: it is opened once (made when missing; it may be reached
    // through links, the user named it), and everything below it is made
    // relative to it, never through a symbolic link: a link found there is
    // refused and logged, and nothing is written below it. Each directory
    // entered is made, with nothing in it too, and once its contents are
    // written gets the date and time of the directory entry with Group's
    // ID; one that lies on the disk being recovered or cannot be made is
    // logged, and so is each file that could have gone into it. A name this
    // run made already in a directory is never written again: the later
    // file or directory gets the first free numbered name (Numbered_Name).
    // With LongNames every file and directory is written under its name in
    // a long-name copy (Host_Name), and a numbered name keeps that name
    // whole. The volume label is logged ("***IGNORING "), never made. Runs
    // under WalkControl (reset by the caller); a cancel (as a group is
    // entered or during a file) or Yes to a question about a failed file
    // stops the copy at once. Starts a new run: Copied holds its outcome
    // afterwards.
    void Retrieve_from_FET(Longint Group, const std::string& ToPath, bool IncludeSubs,
                           const std::string& FileMask, bool LongNames = false);
    // Writes Entry's file (nullptr: nothing but the log line) to the host
    // path Name, making its directory (links in that path are followed: the
    // user named it): the chain in the new FAT, cut to the length (an empty
    // file for length 0), with the entry's date and time. A new run of its
    // own (Copied). The file is made anew: a regular file from an earlier
    // run at Name is replaced, its other links left as they were; a
    // symbolic link, a directory or any other kind of file at Name is
    // refused. A chain shorter than the length leaves what it holds
    // ("incomplete", logged). A volume label is logged, not made (true).
    // False when nothing is left at Name: the directory cannot be made or
    // Name is refused (logged, and told on ConsoleOut), the file cannot be
    // made or a write fails (asked about once: Confirm with the system's
    // error text; the part written is removed), or the copy is cancelled
    // (the part written is removed). LongName: the last name of Name is a
    // long name (Host_Name with long names), which a numbered name keeps
    // whole.
    bool Copy_File(const TVerzEintrag* Entry, const std::string& Name, bool LongName = false);

    // The key of an entry in Copied: the host path its entry names
    // (ToPath + Host_Name, as the copy walk builds it) and its 8.3 name.
    static std::string Copy_Key(const std::string& HostPath, const TVerzEintrag& Entry);
    // What became of each entry the last run (Retrieve_from_FET or
    // Copy_File) took on: the files that match its mask and the
    // directories, counted by Copy_Key in table order. Copy_File puts its
    // one outcome, whatever it is. Not stored.
    OCopyOutcome Copied;
    // The last run stopped: cancelled, or Yes to a question. Not stored.
    bool CopyStopped = false;

    // The bytes of Entry's file that its chain in the new FAT holds, at most
    // its length: what a copy of it gets (0 without a chain). Less than the
    // length for a file that comes out incomplete.
    std::int64_t Recoverable_Bytes(const TVerzEintrag& Entry);
    // Name with the numbered suffix "~N" (N >= 1) at the end of its name
    // part (before the last "."), the name part cut so that it stays within
    // 8 characters, as a short name does: "DUP.TXT" and 1 give "DUP~1.TXT",
    // "LONGNAME.TXT" and 12 give "LONGN~12.TXT". Names are UTF-8; characters
    // are counted, not bytes. Whole (a long-name copy) keeps the name part
    // whole, cut only where the name would pass LINUX_NAME_MAX_BYTES:
    // "Report 2024.txt" and 1 give "Report 2024~1.txt".
    static std::string Numbered_Name(const std::string& Name, int N, bool Whole = false);
    // Copies of the entries of group Grp in table order, owned by the caller
    // (never nullptr, possibly empty); cut short, with cmNomemoryForEntries
    // posted, when the free heap falls below 30000 bytes.
    std::unique_ptr<TCollection> Get_File_List(Longint Grp);
    // The host file name (UTF-8) for the code page 437 name DosName, which
    // never leaves its directory: "/" and NUL become "_", a name of dots only
    // (".", "..") or none gets a "_" in front. A changed name is logged.
    static std::string Target_Name(const std::string& DosName);

    // The virtual drive, the hex viewer and the copy command of the user
    // interface. Console forms: Show_Virtual_Drive writes Nfs's directory
    // tree on ConsoleOut; View_File and Copy_Virtual_Drive do nothing.
    virtual void Show_Virtual_Drive(bool Modal);
    virtual void View_File(TVerzEintrag* Entry);
    // F is a directory node (TDir) or a directory entry (TVerzEintrag).
    virtual void Copy_Virtual_Drive(TObject* F);
    // Items (the marked entries) copied together, with one question for the
    // destination.
    virtual void Copy_Virtual_Drive(const std::vector<TObject*>& Items);

    // How far a copy of the full screen has come. Begin_Copy_Progress counts
    // the files and bytes of Items (directory nodes, directory or file
    // entries; with IncludeSubs the directories below; files that match
    // Mask) and turns it on; while on, each piece written is counted and the
    // figures go to the copy window's title at most 10 times a second.
    struct RCopyProgress {
        bool On = false;
        std::int64_t Files = 0, Bytes = 0;         // to copy
        std::int64_t FilesDone = 0, Failed = 0;   // files written (whole or not), not written
        std::int64_t BytesDone = 0;               // bytes written so far
        std::int64_t StartMs = 0, ShownMs = -1;
    };
    RCopyProgress CopyProgress;
    void Begin_Copy_Progress(const std::vector<TObject*>& Items, bool IncludeSubs,
                             const std::string& Mask);
    // "3 of 10 files, 1.2 of 5.0 MB, 12.3 MB/s, 0:04 left".
    std::string Copy_Progress_Text() const;
    // Shows the figures when due (Force: now).
    void Show_Copy_Progress(bool Force);
    // "Copied N files (B bytes), F not written, S skipped"; turns it off.
    std::string End_Copy_Progress();

    Integer Drive = 0;
    Longint TotalSectors = 0;
    std::unique_ptr<TPhysicalDrive> PhysDrive;
    // The first evaluation, begun from the cache as soon as a geometry is
    // found (it reads PhysDrive, so it goes first): the collection takes it
    // over where the geometry still holds.
    std::unique_ptr<TEvaluationAhead> EarlyAhead;
    RCluster Cluster;
    RFatIdent FatIdent;
    std::unique_ptr<TSortedLongIntColl> FatSignatures;
    std::unique_ptr<TFat> Fat;
    bool FatIsQualified = false;
    std::unique_ptr<TDir> Hvz;
    std::unique_ptr<Byte[]> Buf;
    Word BufSize = 0;  // bytes
    std::unique_ptr<TFileSystem> Nfs;  // the new file system; nullptr until the collection
    bool Automatic = false;
    Word ErrCode = 0;

    // Where the console forms of Confirm and Confirm_Structure talk to the
    // user; not owned, not stored.
    FILE* ConsoleIn = stdin;
    FILE* ConsoleOut = stdout;

protected:
    TDriveHandler() = default;
    // What Init does to a new object: the drive, its sector source and the
    // 512-byte buffer; false when the source is missing or the buffer
    // cannot be had.
    bool Init_Fields(Integer ADrive, std::unique_ptr<TPhysicalDrive> Source);
    // Reads the fields of the stream form into this object; false (S in
    // error) when the form is damaged.
    bool Load_Fields(TStream& S);

private:
    struct OCopyDir; // one open directory of a copy (TDriveHandler_Extract.cpp)
    // One level of Retrieve_from_FET: Group's directory made as Name in
    // Parent (nullptr: it could not be, nor anything below it), its files
    // copied into it; the directory is the N-th entry under Key (Key "":
    // the top, no entry).
    void Retrieve_Level(Longint Group, const std::string& ToPath, OCopyDir* Parent,
                        const std::string& Name, bool IncludeSubs, const std::string& FileMask,
                        const std::string& Key, int N);
    // The copy of Entry's file as Name in Dir (nullptr: its directory could
    // not be made), whose key is Key (for messages); what became of it.
    RCopied Copy_Into_Now(const TVerzEintrag& Entry, OCopyDir* Dir, const std::string& Name,
                          const std::string& Key);
    RCopied Copy_Into(const TVerzEintrag& Entry, OCopyDir* Dir, const std::string& Name,
                      const std::string& Key);
    // Logs Line and shows it on ConsoleOut: what an unattended run must tell.
    void Tell(const std::string& Line);
    // The run of Retrieve_from_FET writes long names. Not stored.
    bool CopyLongNames = false;
    // One level of the Create_Lfn_Script walk over Group, whose entries lie
    // at ShortPath (host names of a copy without long names, ending in "/").
    void Lfn_Script_Level(TStream& Script, Longint Group, const std::string& ShortPath);
};

// The raw record forms of the intermediate files.
void Write_Cluster(TStream& S, const RCluster& C);
void Read_Cluster(TStream& S, RCluster& C);
void Write_FatIdent(TStream& S, const RFatIdent& F);
void Read_FatIdent(TStream& S, RFatIdent& F);
