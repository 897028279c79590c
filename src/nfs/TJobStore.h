#pragma once
// The job list of one entry-completion run: one signed 64-bit job value per
// file to complete, kept in a swap stream (job n at byte 8 x n,
// little-endian) and sorted in place there. A job value packs the number of
// clusters a file needs above its start cluster, so that ascending values
// give the smallest files first. The list is never stored.

#include <cstdint>
#include <memory>

#include "shared/Types.h"
#include "tv/objects/TObject.h"
#include "tv/objects/TStream.h"

// Bytes of one stored job.
constexpr int JOB_SIZE = 8;

// One job: the start cluster of a file and the clusters its length needs.
struct OJobItem {
    Longint Cluster = 0; // start cluster
    Longint Blocks = 0;  // clusters needed, at least 1
};

class TJobStore : public TObject {
public:
    // An empty list in a new swap stream with room for AnzClusters jobs,
    // checked as "Job stream" (without a stream the program ends),
    // positioned at 0.
    explicit TJobStore(Longint AnzClusters);
    // Disposes of the stream (a temporary file is removed).
    ~TJobStore() override;
    TJobStore(const TJobStore&) = delete;
    TJobStore& operator=(const TJobStore&) = delete;

    // Writes Job at position Jobcount and counts it. A stream error shows the
    // "ERROR: adding to job stream '" box and ends the program (exit code 1).
    void Add_Job(std::int64_t Job);
    // The job at position w (0 to Jobcount - 1). Any other position logs
    // "***ERROR: reading from job stream beyond EOF", a stream error shows
    // the "***ERROR: reading from job stream '" box; both end the program
    // (exit code 1).
    std::int64_t Get_Job(Longint w);
    // Overwrites position w (0 to Jobcount - 1); the errors as Get_Job with
    // "***ERROR: writing to job stream beyond EOF" and "ERROR: writing to
    // job stream '".
    void Set_Job(Longint w, std::int64_t Job);
    // Sorts positions 0 to Jobcount - 1 ascending, in place on the stream
    // through a small block cache; O(n log n) stream work for any order of
    // the jobs, recursion depth logarithmic. Stream errors end the program
    // as in Get_Job and Set_Job.
    void QuickSort();

    std::unique_ptr<TStream> Stream; // the jobs; owned
    Longint Jobcount = 0;            // jobs stored: positions 0 to Jobcount - 1
};
