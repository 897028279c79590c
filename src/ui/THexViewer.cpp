#include "ui/THexViewer.h"

#include <algorithm>
#include <cstring>
#include <utility>

void AddHexByte(Byte B, char* P) {
    P[0] = HexChars[B >> 4];
    P[1] = HexChars[B & 0x0F];
}

THexViewer::THexViewer(const TRect& Bounds, TScrollBar* AVScrollBar, std::string_view,
                       std::unique_ptr<Byte[]> ABuf, Longint ASize)
    : TScroller(Bounds, nullptr, AVScrollBar), FileBuf(std::move(ABuf)),
      BufSize(static_cast<Word>(ASize & 0xFFFF)) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    Options |= ofTileable;
    MaxLines = static_cast<Integer>(BufSize / 16 + (BufSize % 16 != 0 ? 1 : 0));
    SetLimit(0, MaxLines);
}

void THexViewer::Draw() {
    Byte color = static_cast<Byte>(GetColor(1));
    for (int y = 0; y < Size.Y; ++y) {
        char line[VWidth];
        std::memset(line, ' ', sizeof line);
        int n = y + Delta.Y;
        // The offset is shown in four digits: blocks stay below 64 KiB.
        Word offset = static_cast<Word>(n * 16);
        if (n < MaxLines) {
            AddHexByte(static_cast<Byte>(offset >> 8), line);
            AddHexByte(static_cast<Byte>(offset), line + 2);
            line[4] = ':';
            for (int i = 0; i < 16 && offset + i < BufSize; ++i) {
                Byte b = FileBuf[offset + i];
                AddHexByte(b, line + HStart - 1 + 3 * i);
                // The byte as its own cell code: control characters and the
                // upper half show as the code page draws them.
                line[CStart - 1 + i] = static_cast<char>(b);
            }
        }
        line[CStart - 2] = static_cast<char>(LineChar);
        TDrawBuffer b;
        b.MoveChar(0, ' ', color, Size.X);
        b.MoveBuf(0, line, color, std::min(VWidth, Size.X));
        WriteLine(0, y, Size.X, 1, b);
    }
}
