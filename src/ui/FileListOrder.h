#pragma once
// The orders of a virtual drive's file list. Every order puts "." first,
// ".." next, then the directories, then everything else; inside each part
// the order's key decides, then the 8.3 name as shown, without regard to
// case; entries equal in both keep the order they came in.

#include "shared/Types.h"

class TCollection;

enum TFileOrder : Byte {
    foName = 0,
    foSize = 1,
    foDateTime = 2,
    foCluster = 3,
};

// The order after Order: name, size, date and time, start cluster, then
// name again.
TFileOrder Next_File_Order(TFileOrder Order);
// The order as the window names it: "Sorted by name" ...
const char* File_Order_Text(TFileOrder Order);
// Sorts the TVerzEintrag items of List in Order, in place; items of another
// type go last, in the order they came in.
void Sort_File_List(TCollection& List, TFileOrder Order);
