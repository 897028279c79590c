#include "tv/views/TGroup.h"

#include <vector>

namespace {

// The subviews in insertion order: from the back to the front.
std::vector<TView*> BackToFront(TGroup& G) {
    std::vector<TView*> v;
    G.ForEach([&](TView* P) { v.push_back(P); });
    return {v.rbegin(), v.rend()};
}

} // namespace

TGroup::TGroup(const TRect& Bounds) : TView(Bounds) {
    Options |= ofSelectable;
    EventMask = 0xFFFF;
}

TGroup::~TGroup() {
    if (Owner)
        Owner->Remove(this);
    // Nothing of the group is on the screen any more: take the subviews
    // apart without drawing.
    Current = nullptr;
    while (Last) {
        TView* p = First();
        RemoveView(p);
        p->Owner = nullptr;
        p->Next = nullptr;
        delete p;
    }
}

TView* TGroup::First() const {
    return Last ? Last->Next : nullptr;
}

void TGroup::Insert(TView* P) {
    InsertBefore(P, First());
}

void TGroup::InsertBefore(TView* P, TView* Target) {
    if (!P || P->Owner || (Target && Target->Owner != this))
        return;
    if (P->Options & ofCenterX)
        P->Origin.X = (Size.X - P->Size.X) / 2;
    if (P->Options & ofCenterY)
        P->Origin.Y = (Size.Y - P->Size.Y) / 2;
    Word saveState = P->State;
    P->State &= ~sfVisible;
    InsertView(P, Target);
    if (saveState & sfVisible)
        P->Show();
    if (State & sfActive)
        P->SetState(sfActive, true);
}

void TGroup::InsertView(TView* P, TView* Target) {
    P->Owner = this;
    if (Target) {
        Target = Target->Prev();
        P->Next = Target->Next;
        Target->Next = P;
    } else {
        if (!Last)
            P->Next = P;
        else {
            P->Next = Last->Next;
            Last->Next = P;
        }
        Last = P;
    }
}

void TGroup::RemoveView(TView* P) {
    if (!Last)
        return;
    TView* s = Last;
    while (s->Next != P) {
        if (s->Next == Last)
            return;
        s = s->Next;
    }
    s->Next = P->Next;
    if (P == Last)
        Last = (P == P->Next) ? nullptr : s;
}

void TGroup::Remove(TView* P) {
    if (!P || P->Owner != this)
        return;
    Word saveState = P->State;
    P->Hide();
    if (Current == P)
        SetCurrent(nullptr, normalSelect);
    RemoveView(P);
    P->Owner = nullptr;
    P->Next = nullptr;
    if (saveState & sfVisible)
        P->State |= sfVisible;
}

void TGroup::Delete(TView* P) {
    if (!P || P->Owner != this)
        return;
    Remove(P);
    delete P;
}

TView* TGroup::FirstMatch(Word AState, Word AOptions) const {
    return FirstThat([&](TView* P) {
        return (P->State & AState) == AState && (P->Options & AOptions) == AOptions;
    });
}

TView* TGroup::At(int I) const {
    int k = 0;
    return FirstThat([&](TView*) { return k++ == I; });
}

int TGroup::Count() const {
    int n = 0;
    FirstThat([&](TView*) {
        ++n;
        return false;
    });
    return n;
}

int TGroup::IndexOf(const TView* P) const {
    int k = 0;
    return FirstThat([&](TView* V) {
        if (V == P)
            return true;
        ++k;
        return false;
    })
               ? k
               : -1;
}

void TGroup::SetCurrent(TView* P, TSelectMode Mode) {
    if (Current == P)
        return;
    TView* old = Current;
    if (old && (State & sfFocused))
        old->SetState(sfFocused, false);
    if (Mode != enterSelect && old)
        old->SetState(sfSelected, false);
    if (Mode != leaveSelect && P)
        P->SetState(sfSelected, true);
    Current = P;
    if (P && (State & sfFocused))
        P->SetState(sfFocused, true);
}

void TGroup::ResetCurrent() {
    SetCurrent(FirstMatch(sfVisible, ofSelectable), normalSelect);
}

namespace {

bool CanSelect(const TView* P) {
    return (P->State & (sfVisible | sfDisabled)) == sfVisible && (P->Options & ofSelectable);
}

TView* FindNext(TGroup& G, bool Forwards) {
    if (!G.Current)
        return nullptr;
    TView* p = G.Current;
    do
        p = Forwards ? p->Next : p->Prev();
    while (!CanSelect(p) && p != G.Current);
    return p != G.Current ? p : nullptr;
}

} // namespace

void TGroup::SelectNext(bool Forwards) {
    if (TView* p = FindNext(*this, Forwards))
        p->Select();
}

bool TGroup::FocusNext(bool Forwards) {
    if (TView* p = FindNext(*this, Forwards))
        return p->Focus();
    return true;
}

void TGroup::Redraw() {
    ForEach([](TView* P) {
        if (P->InDrawArea())
            P->DrawView();
    });
}

void TGroup::Draw() {
    Redraw();
}

void TGroup::Lock() {
    ++LockFlag;
}

void TGroup::Unlock() {
    if (LockFlag > 0 && --LockFlag == 0 && DrawPending) {
        DrawPending = false;
        DrawView();
    }
}

bool TGroup::IsLocked() const {
    for (const TGroup* g = this; g; g = g->Owner)
        if (g->LockFlag > 0)
            return true;
    return false;
}

void TGroup::ChangeBounds(const TRect& Bounds) {
    TPoint d{(Bounds.B.X - Bounds.A.X) - Size.X, (Bounds.B.Y - Bounds.A.Y) - Size.Y};
    SetBounds(Bounds);
    if (d.X == 0 && d.Y == 0) {
        DrawView();
        return;
    }
    // Every subview moves or grows; the group draws once at the end.
    Lock();
    ForEach([&](TView* P) {
        TRect r;
        P->CalcBounds(r, d);
        P->ChangeBounds(r);
    });
    DrawPending = true;
    Unlock();
}

void TGroup::SetState(Word AState, bool Enable) {
    TView::SetState(AState, Enable);
    if (AState & (sfActive | sfDragging)) {
        Word s = AState & (sfActive | sfDragging);
        ForEach([&](TView* P) { P->SetState(s, Enable); });
    }
    if ((AState & sfFocused) && Current)
        Current->SetState(sfFocused, Enable);
}

void TGroup::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    auto deliver = [&](TView* P) {
        if (!P || Event.What == evNothing)
            return;
        if ((P->State & sfDisabled) && (Event.What & (positionalEvents | focusedEvents)))
            return;
        if (Phase == phPreProcess && !(P->Options & ofPreProcess))
            return;
        if (Phase == phPostProcess && !(P->Options & ofPostProcess))
            return;
        if (Event.What & P->EventMask)
            P->HandleEvent(Event);
    };
    if (Event.What & focusedEvents) {
        Phase = phPreProcess;
        ForEach(deliver);
        Phase = phFocused;
        deliver(Current);
        Phase = phPostProcess;
        ForEach(deliver);
        Phase = phFocused;
    } else {
        Phase = phFocused;
        if (Event.What & positionalEvents)
            deliver(FirstThat([&](TView* P) { return P->ContainsMouse(Event); }));
        else
            ForEach(deliver);
    }
}

void TGroup::ResetCursor() {
    if (Current)
        Current->ResetCursor();
    else
        TView::ResetCursor();
}

bool TGroup::Valid(Word Command) {
    if (Command == cmReleasedFocus) {
        if (Current && (Current->Options & ofValidate))
            return Current->Valid(Command);
        return true;
    }
    return FirstThat([&](TView* P) { return !P->Valid(Command); }) == nullptr;
}

void TGroup::EndModal(Word Command) {
    if (State & sfModal)
        EndState = Command;
    else
        TView::EndModal(Command);
}

Word TGroup::Execute() {
    do {
        EndState = 0;
        do {
            TEvent e;
            GetEvent(e);
            HandleEvent(e);
            if (e.What != evNothing)
                EventError(e);
        } while (EndState == 0);
    } while (!Valid(EndState));
    return EndState;
}

Word TGroup::ExecView(TView* P) {
    if (!P)
        return cmCancel;
    Word saveOptions = P->Options;
    TGroup* saveOwner = P->Owner;
    TView* saveTopView = TheTopView;
    TView* saveCurrent = Current;
    TCommandSet saveCommands;
    GetCommands(saveCommands);
    TheTopView = P;
    P->Options &= ~ofSelectable;
    P->SetState(sfModal, true);
    SetCurrent(P, enterSelect);
    if (!saveOwner)
        Insert(P);
    Word result = P->Execute();
    if (!saveOwner)
        Remove(P);
    SetCurrent(saveCurrent, leaveSelect);
    P->SetState(sfModal, false);
    P->Options = saveOptions;
    TheTopView = saveTopView;
    SetCommands(saveCommands);
    return result;
}

void TGroup::EventError(TEvent& Event) {
    if (Owner)
        Owner->EventError(Event);
}

Word TGroup::GetHelpCtx() {
    Word h = Current ? Current->GetHelpCtx() : hcNoContext;
    return h == hcNoContext ? TView::GetHelpCtx() : h;
}

Word TGroup::DataSize() {
    Word n = 0;
    ForEach([&](TView* P) { n = static_cast<Word>(n + P->DataSize()); });
    return n;
}

void TGroup::GetData(void* Rec) {
    auto* p = static_cast<Byte*>(Rec);
    for (TView* v : BackToFront(*this)) {
        v->GetData(p);
        p += v->DataSize();
    }
}

void TGroup::SetData(const void* Rec) {
    auto* p = static_cast<const Byte*>(Rec);
    for (TView* v : BackToFront(*this)) {
        v->SetData(p);
        p += v->DataSize();
    }
}
