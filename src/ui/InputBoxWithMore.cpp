#include "ui/InputBoxWithMore.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tv/views/TButton.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TDialog.h"
#include "tv/views/TInputLine.h"
#include "tv/views/TLabel.h"
#include "tv/views/TProgram.h"
#include "tv/views/TStaticText.h"

namespace {

// The width of a "~x~" text as shown: without the marks.
int Shown_Length(const std::string& S) {
    return static_cast<int>(std::count_if(S.begin(), S.end(), [](char c) { return c != '~'; }));
}

} // namespace

Word InputBoxWithMore(const std::string& Title, const std::string& ALabel, const std::string& More,
                      Integer MoreLines, std::string& S, Byte Limit) {
    TRect r(0, 0, 60, MoreLines + 6);
    if (TProgram::Desktop != nullptr) {
        TPoint d = TProgram::Desktop->Size;
        r.Move((d.X - 60) / 2, (d.Y - (MoreLines + 6)) / 2);
    }
    return InputBoxRectWithMore(r, Title, ALabel, More, MoreLines, S, Limit);
}

Word InputBoxRectWithMore(const TRect& Bounds, const std::string& Title, const std::string& ALabel,
                          const std::string& More, Integer MoreLines, std::string& S, Byte Limit) {
    if (TProgram::Desktop == nullptr)
        return cmCancel;
    auto* d = new TDialog(Bounds, Title);
    int w = d->Size.X;
    int h = d->Size.Y;
    d->Insert(new TStaticText(TRect(3, 1, w - 3, MoreLines + 1), More));
    int labelLen = Shown_Length(ALabel);
    auto* line = new TInputLine(TRect(labelLen + 4, MoreLines + 1, w - 3, MoreLines + 2), Limit);
    d->Insert(line);
    d->Insert(new TLabel(TRect(2, MoreLines + 1, labelLen + 3, MoreLines + 2), ALabel, line));
    d->Insert(new TButton(TRect(w - 24, h - 3, w - 14, h - 1), "O~K~", cmOK, bfDefault));
    d->Insert(new TButton(TRect(w - 12, h - 3, w - 2, h - 1), "Cancel", cmCancel, bfNormal));
    d->SelectNext(false);

    std::vector<Byte> rec(static_cast<std::size_t>(Limit) + 1, 0);
    std::size_t n = std::min<std::size_t>(S.size(), Limit);
    rec[0] = static_cast<Byte>(n);
    std::memcpy(rec.data() + 1, S.data(), n);
    d->SetData(rec.data());
    Word c = TProgram::Desktop->ExecView(d);
    if (c != cmCancel) {
        d->GetData(rec.data());
        S.assign(reinterpret_cast<const char*>(rec.data() + 1), rec[0]);
    }
    delete d;
    return c;
}
