#pragma once
// The report of an identification, line by line: disk geometry, cluster
// geometry, the FAT found and its usage, the root directory, the sample
// sector of cluster 2 and the first FAT entries. The structure dialog puts
// the lines into its memo and the log; the console form into the log.

#include <functional>
#include <string>

#include "shared/Types.h"

class TDriveHandler;
class TFat;

// Calls Sink once per report line (code page 437, an empty line as ""), in
// order. Drive is only read. Without a sector source the disk geometry shows
// zeros and TotalSectors.
void Structure_Report(const TDriveHandler& Drive,
                      const std::function<void(const std::string&)>& Sink);

// The five usage lines of a FAT (free, reserved, used, bad, undefined): the
// label, the count in the l2exts form and its share of LastCluster.
void Fat_Usage_Report(const TFat& Fat, const std::function<void(const std::string&)>& Sink);

// Share of Count in LastCluster in percent; 0 for an empty table.
double Usage_Percent(Longint Count, Longint LastCluster);
