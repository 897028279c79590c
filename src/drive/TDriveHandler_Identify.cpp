// The identification driver, the root directory of cluster 2, the two
// plausibility tests of the directory evaluation, and the console forms of
// the drive object's questions.

#include <cstring>
#include <new>

#include "drive/StructureReport.h"
#include "drive/TDriveHandler.h"
#include "nfs/TVerzEintrag.h"
#include "shared/TAppInterface.h"
#include "storage/StreamCheck.h"
#include "util/Strings.h"

namespace {

void Log(const std::string& s) {
    Anwendung->Notify(s);
}

constexpr int SUB_DIR_STACK_LIMIT = 5;
constexpr int SUB_DIR_STACK_DELTA = 5;
constexpr int ENTRIES_PER_SECTOR = SECTOR_SIZE / VERZ_ENTRY_SIZE;

// The next character of In that is one of Accepted; 0 at the end of the
// input, so that a closed input never keeps a question waiting.
char Read_Choice(FILE* In, const char* Accepted) {
    if (In == nullptr)
        return 0;
    for (int c; (c = std::fgetc(In)) != EOF;)
        if (c != 0 && std::strchr(Accepted, c) != nullptr)
            return static_cast<char>(c);
    return 0;
}

void Put_Line(FILE* Out, const std::string& s) {
    if (Out == nullptr)
        return;
    std::fwrite(s.data(), 1, s.size(), Out);
    std::fputc('\n', Out);
    std::fflush(Out);
}

} // namespace

void TDriveHandler::Identify() {
    Anwendung->Broadcast_Value(cmChangeRecoveryStatus, rsIdentify);
    Automatic = Anwendung->Get_Rec_Options(opAutoIdentify);
    EarlyAhead.reset();
    Cluster = RCluster{};
    FatIdent = RFatIdent{};
    Clear_Fat();
    Clear_Hvz();
    if (Maint_Rst) {
        Load_Cluster();
        Load_FatIdent();
        Load_Fat();
        Load_Hvz();
        return;
    }

    Log("Initializing sub dir stack...");
    TStack stack(SUB_DIR_STACK_LIMIT, SUB_DIR_STACK_DELTA);
    Log("IDENTIFICATION HARD DRIVE " + l2s(Drive));
    Longint thisSektor = Anwendung->Get_Identification_Start();
    bool accepted = false;
    while (Identify_ClusterSize(stack, thisSektor)) {
        if (thisSektor >= TotalSectors)
            break;
        Start_Early_Evaluation();
        Read_Hvz();
        if (Anwendung->Get_Rec_Options(opRecWithoutFat))
            NoFat();
        else if (!Identify_FAT())
            NoFat();
        IdentificationResult r = Confirm_Structure();
        if (r == IdentificationOk) {
            Log("Identification accepted");
            accepted = true;
            break;
        }
        if (r == IdentificationContinue) {
            Log("Identification continues");
            ++thisSektor;
            continue;
        }
        Log("Identification canceled");
        break;
    }
    // A candidate the user asked to search past was rejected: when the new
    // search ends without another one, nothing identified stays behind.
    if (!accepted) {
        EarlyAhead.reset();
        Cluster = RCluster{};
        FatIdent = RFatIdent{};
        Clear_Fat();
        Clear_Hvz();
    }
    Log("Remaining sub dir stack...");
    stack.FreeAll();

    if (thisSektor >= TotalSectors)
        Anwendung->Confirm("***WARNING: No sub dirs found. This drive can't be recovered!",
                           mfOKButton);
    if (Cluster.Size != 0) {
        Log("Setting buffer size to " + l2s(Cluster.Size * SECTOR_SIZE));
        Set_Buf_Size(static_cast<Word>(Cluster.Size * SECTOR_SIZE), "enlarging Buffer in Identify",
                     true);
    }
    if (FatSignatures != nullptr) {
        Log("Remaining FatSignatures...");
        FatSignatures.reset();
    }
    if (Maint_Keep) {
        Save_Cluster();
        Save_FatIdent();
        Save_Fat();
        Save_Hvz();
    }
}

bool TDriveHandler::Read_Hvz() {
    Anwendung->Broadcast_Value(cmChangeRecoveryStatus, rsIdentifyRootDir);
    Log("READING ROOT DIRECTORY");
    Clear_Hvz();
    Hvz.reset(new (std::nothrow) TDir("ROOT" + l2s(Drive), 0));
    if (!GetMemCheck(Hvz.get(), "reading main directory", false))
        return true;
    Longint first = Cluster_to_Sektor(2);
    for (Longint i = 0; i < Cluster.Size; ++i) {
        Get_Sektor(first + i);
        for (int k = 0; k < ENTRIES_PER_SECTOR; ++k) {
            const Byte* raw = Buf.get() + k * VERZ_ENTRY_SIZE;
            OVerzView view(raw);
            if (!view.Valid() || !view.Qualified())
                continue;
            auto* e = new (std::nothrow) TVerzEintrag(raw);
            if (e == nullptr || !Hvz->Insert(e)) {
                delete e;
                continue;
            }
            Log("found: " + e->GetLongEntry());
        }
    }
    Log("Total of " + l2s(Hvz->Count()) + " root directory entries found");
    return true;
}

void TDriveHandler::Clear_Hvz() {
    Log("Clearing main directory...");
    Hvz.reset();
}

bool TDriveHandler::File_Length_Ok(std::int64_t L) const {
    if (L >= 0 && L / SECTOR_SIZE < std::int64_t{Cluster.Size} * Cluster.Last)
        return true;
    Log("***WARNING: disqualified file bigger then disk");
    return false;
}

bool TDriveHandler::Confirm(const std::string& Msg) {
    Put_Line(ConsoleOut, Msg);
    char c = Read_Choice(ConsoleIn, "JNYjny");
    return c != 0 && c != 'N' && c != 'n';
}

IdentificationResult TDriveHandler::Confirm_Structure() {
    // The log holds what was judged, asked or not.
    Structure_Report(*this, [](const std::string& s) { Log(s); });
    if (Automatic) {
        Log("Identification automatically accepted");
        return IdentificationOk;
    }
    // Code page 437: \x94 o-umlaut, \x84 a-umlaut, \xE1 sharp s.
    Put_Line(ConsoleOut,
             std::string("Clustergr\x94\xE1") + "e betr\x84gt " + l2s(Cluster.Size) + " Sektoren");
    Put_Line(ConsoleOut, "Datastart liegt bei Sektor " + l2s(Cluster.StartSektor));
    Put_Line(ConsoleOut, "Gr\x94\xE1ter Cluster ist " + l2s(Cluster.Last));
    Put_Line(ConsoleOut, "(O)k, (W)eiter, (A)bbruch");
    switch (Read_Choice(ConsoleIn, "AOWaow")) {
    case 'O':
    case 'o':
        return IdentificationOk;
    case 'W':
    case 'w':
        return IdentificationContinue;
    default:
        return IdentificationCancel;
    }
}
