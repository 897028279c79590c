#include "tv/views/TDrawBuffer.h"

#include <cctype>

namespace {

Word Cell(Byte C, Byte Attr) {
    return static_cast<Word>(Attr << 8 | C);
}

} // namespace

TDrawBuffer::TDrawBuffer() {
    for (Word& c : Cells)
        c = Cell(' ', 0x07);
}

void TDrawBuffer::MoveChar(int Indent, char C, Byte Attr, int Count) {
    for (int i = Indent; i < Indent + Count && i < MaxViewWidth; ++i) {
        if (i < 0)
            continue;
        Byte ch = C != 0 ? static_cast<Byte>(C) : static_cast<Byte>(Cells[i]);
        Byte at = Attr != 0 ? Attr : static_cast<Byte>(Cells[i] >> 8);
        Cells[i] = Cell(ch, at);
    }
}

void TDrawBuffer::MoveStr(int Indent, std::string_view Str, Byte Attr) {
    MoveBuf(Indent, Str.data(), Attr, static_cast<int>(Str.size()));
}

void TDrawBuffer::MoveCStr(int Indent, std::string_view Str, Word Attrs) {
    bool high = false;
    int i = Indent;
    for (char c : Str) {
        if (c == '~') {
            high = !high;
            continue;
        }
        if (i >= MaxViewWidth)
            break;
        if (i >= 0)
            Cells[i] = Cell(static_cast<Byte>(c),
                            high ? static_cast<Byte>(Attrs >> 8) : static_cast<Byte>(Attrs));
        ++i;
    }
}

void TDrawBuffer::MoveBuf(int Indent, const char* Source, Byte Attr, int Count) {
    for (int k = 0; k < Count; ++k) {
        int i = Indent + k;
        if (i >= MaxViewWidth)
            break;
        if (i < 0)
            continue;
        Byte at = Attr != 0 ? Attr : static_cast<Byte>(Cells[i] >> 8);
        Cells[i] = Cell(static_cast<Byte>(Source[k]), at);
    }
}

void TDrawBuffer::MoveCells(int Indent, const Word* Source, int Count) {
    for (int k = 0; k < Count; ++k) {
        int i = Indent + k;
        if (i >= 0 && i < MaxViewWidth)
            Cells[i] = Source[k];
    }
}

void TDrawBuffer::PutChar(int Indent, char C) {
    if (Indent >= 0 && Indent < MaxViewWidth)
        Cells[Indent] = static_cast<Word>((Cells[Indent] & 0xFF00) | static_cast<Byte>(C));
}

void TDrawBuffer::PutAttribute(int Indent, Byte Attr) {
    if (Indent >= 0 && Indent < MaxViewWidth)
        Cells[Indent] = static_cast<Word>((Cells[Indent] & 0x00FF) | Attr << 8);
}

int CStrLen(std::string_view Str) {
    int n = 0;
    for (char c : Str)
        if (c != '~')
            ++n;
    return n;
}

char HotKey(std::string_view Str) {
    auto p = Str.find('~');
    if (p == std::string_view::npos || p + 1 >= Str.size())
        return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(Str[p + 1])));
}
