#pragma once
// A rectangle of cells: A is the top-left corner, B the bottom-right corner
// exclusive, so (0, 0, 80, 25) covers a whole 80 x 25 screen.

#include <algorithm>

#include "tv/platform/TEvent.h"

class TRect {
public:
    TPoint A;
    TPoint B;

    TRect() = default;
    TRect(int AX, int AY, int BX, int BY) : A{AX, AY}, B{BX, BY} {}
    TRect(TPoint P1, TPoint P2) : A(P1), B(P2) {}

    // Shifts the rectangle by (ADX, ADY).
    TRect& Move(int ADX, int ADY) {
        A.X += ADX;
        A.Y += ADY;
        B.X += ADX;
        B.Y += ADY;
        return *this;
    }
    // Widens the rectangle by ADX columns and ADY lines on every side
    // (negative values shrink it).
    TRect& Grow(int ADX, int ADY) {
        A.X -= ADX;
        A.Y -= ADY;
        B.X += ADX;
        B.Y += ADY;
        return *this;
    }
    // The common part of this and R; empty when they do not meet.
    TRect& Intersect(const TRect& R) {
        A.X = std::max(A.X, R.A.X);
        A.Y = std::max(A.Y, R.A.Y);
        B.X = std::min(B.X, R.B.X);
        B.Y = std::min(B.Y, R.B.Y);
        return *this;
    }
    // The smallest rectangle holding this and R.
    TRect& Union(const TRect& R) {
        A.X = std::min(A.X, R.A.X);
        A.Y = std::min(A.Y, R.A.Y);
        B.X = std::max(B.X, R.B.X);
        B.Y = std::max(B.Y, R.B.Y);
        return *this;
    }
    // True when P lies inside (the right and bottom edges are outside).
    bool Contains(TPoint P) const { return P.X >= A.X && P.X < B.X && P.Y >= A.Y && P.Y < B.Y; }
    // True when the rectangle holds no cell.
    bool Empty() const { return A.X >= B.X || A.Y >= B.Y; }

    friend bool operator==(const TRect&, const TRect&) = default;
};
