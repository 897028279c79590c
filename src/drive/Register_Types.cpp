#include "drive/Register_Types.h"

#include "drive/TDriveHandler.h"
#include "nfs/TChain.h"
#include "nfs/TClusterClassification.h"
#include "nfs/TDir.h"
#include "nfs/TFat.h"
#include "nfs/TFileEntryTable.h"
#include "nfs/TFileSystem.h"
#include "nfs/TLongFileNameTable.h"
#include "nfs/TVerzEintrag.h"
#include "tv/objects/TCollection.h"

void Register_Engine_Types() {
    RegisterObjects();
    TDir::Register();
    TChain::Register();
    TVerzEintrag::Register();
    TClusterClassification::Register();
    TLongFileNameTable::Register();
    TFileSystem::Register();
    TFat::Register();
    TFileEntryTable::Register();
    TDriveHandler::Register();
}
