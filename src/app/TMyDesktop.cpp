#include "app/TMyDesktop.h"

namespace {
constexpr char SOLID_BLOCK = static_cast<char>(219);
}

TMyBackground::TMyBackground(const TRect& Bounds, const std::string& AText)
    : TBackground(Bounds, SOLID_BLOCK), Text(AText) {}

TMyDesktop::TMyDesktop(const TRect& Bounds) : TDesktop(Bounds, &TMyDesktop::InitBackground) {}

TBackground* TMyDesktop::InitBackground(const TRect& Bounds) {
    return new TMyBackground(Bounds, "");
}
