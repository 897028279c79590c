#pragma once
// A view made of subviews: a circular list in which the first view is the
// front-most. The group routes events to its subviews, keeps one of them
// current (the focus chain), runs modal views and passes data to and from
// its subviews in insertion order.
//
// Ownership: the group owns its subviews and deletes them with itself.

#include "tv/views/TView.h"

// How SetCurrent changes the selection.
enum TSelectMode { normalSelect, enterSelect, leaveSelect };

// Event phases: which subviews get a focused event.
enum TPhase { phFocused, phPreProcess, phPostProcess };

class TGroup : public TView {
public:
    explicit TGroup(const TRect& Bounds);
    // Deletes every subview (without drawing), after leaving its owner.
    ~TGroup() override;

    // Inserts P in front of all subviews (centred first with ofCentered);
    // the group owns it from then on. No effect for nullptr or a view that
    // already has an owner.
    void Insert(TView* P);
    // Inserts P just before Target (nullptr: at the back).
    void InsertBefore(TView* P, TView* Target);
    // Takes P out of the group without deleting it; the caller owns it then.
    void Remove(TView* P);
    // Takes P out and deletes it.
    void Delete(TView* P);

    // The front-most subview; nullptr when there is none.
    TView* First() const;
    // The back-most subview.
    TView* Last = nullptr;
    // The selected subview, nullptr when none.
    TView* Current = nullptr;
    // The phase of the focused event being routed.
    TPhase Phase = phFocused;
    // The command that ends the modal loop (0 while it runs).
    Word EndState = 0;

    // Action(view) for every subview, front to back. The next view is read
    // before the action runs, so an action may delete its own view.
    template <class F> void ForEach(F&& Action) {
        if (!Last)
            return;
        TView* term = Last;
        TView* p = Last->Next;
        for (;;) {
            TView* next = p->Next;
            bool end = p == term;
            Action(p);
            if (end || !Last)
                break;
            p = next;
        }
    }
    // The first subview (front to back) for which Test(view) holds.
    template <class F> TView* FirstThat(F&& Test) const {
        if (!Last)
            return nullptr;
        TView* p = Last->Next;
        for (;;) {
            if (Test(p))
                return p;
            if (p == Last)
                return nullptr;
            p = p->Next;
        }
    }
    // The front-most subview that has all state bits AState and all option
    // bits AOptions.
    TView* FirstMatch(Word AState, Word AOptions) const;
    // The subview at index I, front to back (0 = First()).
    TView* At(int I) const;
    // The number of subviews.
    int Count() const;
    // The index of P front to back, -1 when it is not a subview.
    int IndexOf(const TView* P) const;

    // Makes P current (nullptr: none), moving selection and focus.
    void SetCurrent(TView* P, TSelectMode Mode);
    // Makes the front-most visible selectable subview current.
    void ResetCurrent();
    // Selects the next visible, enabled, selectable subview: Forwards to the
    // one behind the current view, else to the one in front, wrapping round.
    // A freshly built dialog has its last inserted control current, so one
    // SelectNext(false) focuses the first inserted control, and Tab
    // (SelectNext(false)) runs in insertion order. No effect without a
    // current view.
    void SelectNext(bool Forwards);
    // Moves the focus like SelectNext when the current view lets it go.
    bool FocusNext(bool Forwards);

    // Redraws every subview.
    void Redraw();
    // Draws the subviews (a group has no cells of its own).
    void Draw() override;
    // Defers drawing until the matching Unlock (nested).
    void Lock();
    // Ends a Lock; the last one draws the group if drawing was asked for.
    void Unlock();
    // True while this group or an owner is locked.
    bool IsLocked() const;

    void ChangeBounds(const TRect& Bounds) override;
    void SetState(Word AState, bool Enable) override;
    void HandleEvent(TEvent& Event) override;
    void ResetCursor() override;
    bool Valid(Word Command) override;
    void EndModal(Word Command) override;
    Word Execute() override;
    // Runs P modally: P becomes current, the loop runs until P ends it and
    // P's Valid agrees; the selection, the commands and the options of P are
    // restored afterwards. A P without owner is inserted for the time and
    // taken out again (the caller keeps it). nullptr gives cmCancel.
    Word ExecView(TView* P);
    // Called with an event no view took in a modal loop; passes it to the
    // owner. The application ignores it.
    virtual void EventError(TEvent& Event);
    Word GetHelpCtx() override;

    // The sum of the subviews' data sizes.
    Word DataSize() override;
    // Each subview's data, in insertion order (back to front).
    void GetData(void* Rec) override;
    void SetData(const void* Rec) override;

protected:
    // Links P into the list before Target (nullptr: at the back), no drawing.
    void InsertView(TView* P, TView* Target);
    // Unlinks P from the list, no drawing.
    void RemoveView(TView* P);

private:
    int LockFlag = 0;
    bool DrawPending = false;
    friend class TView;
};
