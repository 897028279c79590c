#pragma once
// An application whose recovery options are plain fields holding the
// program's defaults: the hosts without an options dialog (the console host
// of the unattended command, the test hosts).

#include <string>

#include "shared/DrDef.h"
#include "shared/TAppInterface.h"

class TFieldOptionsApp : public TAppInterface {
public:
    std::string HvzExclude = DEFAULT_HVZ_EXCLUDE;
    Word RecOptions = DEFAULT_REC_OPTIONS;
    Longint IdentificationStart = 0;
    Integer BadFileEntryAcceptance = DEFAULT_BAD_FILE_ENTRY_ACCEPTANCE;
    Word ClusterSize = 0;  // set by whoever owns the drive object

    std::string Get_Hvz_Exclude() override { return HvzExclude; }
    bool Get_Rec_Options(Word Option) override { return (RecOptions & Option) != 0; }
    Longint Get_Identification_Start() override { return IdentificationStart; }
    Integer Get_Bad_File_Entry_Acceptance() override { return BadFileEntryAcceptance; }
    Word Get_Cluster_Size() override { return ClusterSize; }
};
