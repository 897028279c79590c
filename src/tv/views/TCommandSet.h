#pragma once
// A set of the commands 0..255, the ones that can be disabled. Every higher
// command counts as a member, so it is always enabled.

#include <bitset>
#include <initializer_list>

#include "shared/Types.h"

class TCommandSet {
public:
    TCommandSet() = default;
    TCommandSet(std::initializer_list<Word> Commands) {
        for (Word c : Commands)
            EnableCmd(c);
    }

    // True when Command is in the set; always true above 255.
    bool Has(Word Command) const { return Command > 255 || Bits.test(Command); }
    // Adds Command (no effect above 255).
    void EnableCmd(Word Command) {
        if (Command <= 255)
            Bits.set(Command);
    }
    // Removes Command (no effect above 255).
    void DisableCmd(Word Command) {
        if (Command <= 255)
            Bits.reset(Command);
    }
    void EnableCmd(const TCommandSet& S) { Bits |= S.Bits; }
    void DisableCmd(const TCommandSet& S) { Bits &= ~S.Bits; }
    // True when no command 0..255 is in the set.
    bool IsEmpty() const { return Bits.none(); }
    // Every command 0..255.
    static TCommandSet All() {
        TCommandSet s;
        s.Bits.set();
        return s;
    }

    friend bool operator==(const TCommandSet&, const TCommandSet&) = default;

private:
    std::bitset<256> Bits;
};
