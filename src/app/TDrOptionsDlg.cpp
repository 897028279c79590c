#include "app/TDrOptionsDlg.h"

#include <cstring>

#include "storage/SwapStream.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TButton.h"
#include "tv/views/TCluster.h"
#include "tv/views/TInputLine.h"
#include "tv/views/TLabel.h"
#include "tv/views/TStaticText.h"
#include "ui/TDecimalInputLIne.h"
#include "ui/TRangedDecimalInputLIne.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace {

constexpr int SWAP_PATH_MAX = 80;
constexpr int HVZ_EXCLUDE_MAX = 255;
constexpr int LOG_FILE_MAX = 80;

void Put_Word(Byte* P, Word V) {
    P[0] = static_cast<Byte>(V);
    P[1] = static_cast<Byte>(V >> 8);
}
Word Get_Word(const Byte* P) {
    return static_cast<Word>(P[0] | (P[1] << 8));
}

// An input line's form: the length, then MaxLen characters.
void Put_String(Byte*& P, const std::string& S, int MaxLen) {
    std::size_t n =
        S.size() < static_cast<std::size_t>(MaxLen) ? S.size() : static_cast<std::size_t>(MaxLen);
    P[0] = static_cast<Byte>(n);
    std::memset(P + 1, 0, static_cast<std::size_t>(MaxLen));
    std::memcpy(P + 1, S.data(), n);
    P += MaxLen + 1;
}
std::string Get_String(const Byte*& P, int MaxLen) {
    std::size_t n = P[0] <= MaxLen ? P[0] : static_cast<std::size_t>(MaxLen);
    std::string s(reinterpret_cast<const char*>(P + 1), n);
    P += MaxLen + 1;
    return s;
}

} // namespace

RDrOptionsDaten::TDialogData RDrOptionsDaten::To_Dialog_Data() const {
    TDialogData d{};
    Byte* p = d.data();
    Put_Word(p, SwapType);
    p += 2;
    Put_String(p, SwapPath, SWAP_PATH_MAX);
    Put_String(p, HvzExclude, HVZ_EXCLUDE_MAX);
    Put_String(p, LogFileName, LOG_FILE_MAX);
    Put_Word(p, RecOptions);
    p += 2;
    Put_Word(p, static_cast<Word>(IdentificationStart & 0xFFFF));
    Put_Word(p + 2,
             static_cast<Word>((static_cast<std::uint32_t>(IdentificationStart) >> 16) & 0xFFFF));
    p += 4;
    Put_Word(p, static_cast<Word>(BadFileEntryAcceptance));
    return d;
}

RDrOptionsDaten RDrOptionsDaten::From_Dialog_Data(const TDialogData& Data) {
    RDrOptionsDaten r;
    const Byte* p = Data.data();
    r.SwapType = Get_Word(p);
    p += 2;
    r.SwapPath = Get_String(p, SWAP_PATH_MAX);
    r.HvzExclude = Get_String(p, HVZ_EXCLUDE_MAX);
    r.LogFileName = Get_String(p, LOG_FILE_MAX);
    r.RecOptions = Get_Word(p);
    p += 2;
    r.IdentificationStart =
        static_cast<Longint>(static_cast<std::uint32_t>(Get_Word(p)) |
                             (static_cast<std::uint32_t>(Get_Word(p + 2)) << 16));
    p += 4;
    r.BadFileEntryAcceptance = static_cast<Integer>(static_cast<std::int16_t>(Get_Word(p)));
    return r;
}

TDrOptionsDlg::TDrOptionsDlg() : TDialog(TRect(10, 2, 70, 23), "Vellomar Data Recovery Options") {
    SwapTypeView = new TRadioButtons(TRect(2, 1, 20, 4), {"~M~emory", "~E~MS", "~D~isk"});
    // The label overlaps the buttons' first row and is drawn under them; it
    // still gives them a caption for the hot key and the highlight.
    Insert(new TLabel(TRect(1, 1, 14, 2), "Swap area:", SwapTypeView));
    Insert(SwapTypeView);
    SwapPathView = new TInputLine(TRect(21, 3, 58, 4), SWAP_PATH_MAX);
    Insert(SwapPathView);
    Insert(new TStaticText(TRect(21, 1, 58, 3),
                           "***CAUTION: Don't swap to the drive you intend to recover!"));
    TInputLine* exclude = new TInputLine(TRect(2, 6, 58, 7), HVZ_EXCLUDE_MAX);
    Insert(new TLabel(TRect(1, 5, 59, 6), "Excluded main directory entries:", exclude));
    Insert(exclude);
    TInputLine* log = new TInputLine(TRect(21, 8, 58, 9), LOG_FILE_MAX);
    Insert(new TLabel(TRect(1, 8, 20, 9), "Logging to file:", log));
    Insert(log);
    Insert(new TCheckBoxes(TRect(2, 10, 58, 14),
                           {"~F~orce recovery without FAT", "~L~FN (long file name) support",
                            "~A~utomatic identification"}));
    TDecimalInputLIne* start = new TDecimalInputLIne(TRect(41, 15, 53, 16), 4, false);
    Insert(new TLabel(TRect(1, 15, 39, 16), "Start identification at sector:", start));
    Insert(start);
    TRangedDecimalInputLIne* accept =
        new TRangedDecimalInputLIne(TRect(41, 16, 48, 17), 2, false, 0, 100);
    Insert(new TLabel(TRect(1, 16, 39, 17), "Bad file entry acceptance (0-100 %):", accept));
    Insert(accept);
    Insert(new TButton(TRect(15, 18, 25, 20), "~O~K", cmOK, bfDefault));
    Insert(new TButton(TRect(35, 18, 45, 20), "~C~ancel", cmCancel, bfNormal));
    SwapTypeView->Select();
    Follow_Swap_Type();
}

void TDrOptionsDlg::Follow_Swap_Type() {
    bool disk = SwapTypeView->Value == swFile;
    if (SwapPathView->GetState(sfDisabled) == disk)
        SwapPathView->SetState(sfDisabled, !disk);
}

void TDrOptionsDlg::HandleEvent(TEvent& Event) {
    TDialog::HandleEvent(Event);
    Follow_Swap_Type();
}

bool TDrOptionsDlg::Valid(Word Command) {
    if (Command == cmCancel)
        return TDialog::Valid(Command);
    if (Command != cmOK)
        return true;
    bool answer = TDialog::Valid(Command);
    // Warnings only: the start of a recovery checks the storage again.
    if (answer && SwapTypeView->Value == swEMS && ems_MemAvail() == 0)
        MessageBox("No EMS found!", mfWarning | mfOKButton);
    if (answer && SwapTypeView->Value == swFile && !DirExists(rtrim(ltrim(SwapPathView->Data))))
        MessageBox("Path not found!", mfWarning | mfOKButton);
    return answer;
}
