// Identification and collection of one disk image, stage by stage, against a
// plain sequential read of the same image with 16 KiB reads in the same
// process and cache state. The stages are told apart by the recovery status
// broadcasts (cmChangeRecoveryStatus) the engine sends anyway, so nothing in
// the engine knows it is timed. The log is written as the unattended
// recovery writes it: its cost is part of the pipeline.
//
// Usage: vm_pipeline_stages IMAGE [LOG] [RUNS]
// Each run is a read followed by the pipeline; the last lines give the
// fastest run's figures, which is the least disturbed by other work on the
// machine.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "app/TConsoleHost.h"
#include "drive/Register_Types.h"
#include "drive/TDriveHandler.h"
#include "sector/DiskSources.h"
#include "storage/SwapStream.h"
#include "util/Heap.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration D) {
    return std::chrono::duration<double>(D).count();
}

// User and system CPU seconds of the process so far.
struct RCpu {
    double User = 0, System = 0;
};
RCpu Cpu_Now() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return {ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6,
            ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6};
}

double Plain_Read(const char* Path) {
    int fd = open(Path, O_RDONLY);
    if (fd < 0)
        return -1;
    static char buf[16384];
    auto t0 = Clock::now();
    while (read(fd, buf, sizeof(buf)) > 0) {
    }
    auto t1 = Clock::now();
    close(fd);
    return Seconds(t1 - t0);
}

// Stage name of a recovery status value; the collection's phases keep their
// steps apart, the identification is one stage.
std::string Stage_Of(Longint Status) {
    switch (Status) {
    case 0:
        return "identification";
    case 0x0200:
        return "new file system";
    case 0x0201:
        return "first evaluation";
    case 0x0202:
        return "FAT scan";
    case 0x0300:
    case 0x0301:
        return "main directory";
    case 0x0302:
        return "sub directories";
    case 0x0303:
        return "entry completion";
    case 0x0400:
        return "long names, tree";
    default:
        return Status < 0x0200 ? "identification" : "other";
    }
}

const char* const STAGE_ORDER[] = {"identification",   "new file system",  "first evaluation",
                                   "FAT scan",         "main directory",   "sub directories",
                                   "entry completion", "long names, tree", "other"};

struct RRun {
    double Read = 0, Pipeline = 0;
    std::map<std::string, double> Stage;
    std::map<std::string, RCpu> StageCpu;
    std::int64_t PeakHeap = 0; // live heap bytes, largest seen at a stage change
    Longint Clusters = 0;
    long ReadCalls = 0; // reads of the sector source
};

RRun One_Run(const char* Image, const std::string& Log) {
    RRun r;
    r.Read = Plain_Read(Image);

    TConsoleHost host;
    host.Messages = nullptr;
    host.RecOptions = opLfnSupport | opAutoIdentify;
    std::string stage = Stage_Of(0);
    auto since = Clock::now();
    RCpu cpuSince = Cpu_Now();
    const auto start = since;
    auto mark = [&](const std::string& Next) {
        auto now = Clock::now();
        RCpu cpu = Cpu_Now();
        r.Stage[stage] += Seconds(now - since);
        r.StageCpu[stage].User += cpu.User - cpuSince.User;
        r.StageCpu[stage].System += cpu.System - cpuSince.System;
        cpuSince = cpu;
        r.PeakHeap = std::max(r.PeakHeap, Heap_Live_Bytes());
        stage = Next;
        since = now;
    };
    host.OnBroadcast = [&](Word Command, void* Info) {
        if (Command != cmChangeRecoveryStatus)
            return;
        std::string next = Stage_Of(static_cast<Longint>(reinterpret_cast<std::intptr_t>(Info)));
        if (next != stage)
            mark(next);
    };
    host.SetupNotificationLog(Log);

    Clear_Disk_Sources();
    auto d = TDriveHandler::Init(Add_Disk_Source(Image));
    if (d == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", Image);
        std::exit(2);
    }
    FILE* none = std::fopen("/dev/null", "r+");
    d->ConsoleIn = none;
    d->ConsoleOut = none;
    d->Identify();
    if (!d->Is_Identified()) {
        std::fprintf(stderr, "no FAT32 structure found on %s\n", Image);
        std::exit(3);
    }
    host.ClusterSize = d->Cluster.Size;
    d->Collect_Cluster();
    mark("");
    r.Pipeline = Seconds(Clock::now() - start);
    r.Clusters = d->Cluster.Last;
    r.ReadCalls = d->PhysDrive->ReadCalls;
    d.reset();
    std::fclose(none);
    return r;
}

void Print(const RRun& R) {
    std::printf("  plain 16 KiB read        %7.3f s\n", R.Read);
    for (const char* name : STAGE_ORDER) {
        auto it = R.Stage.find(name);
        if (it == R.Stage.end())
            continue;
        const RCpu& cpu = R.StageCpu.at(name);
        std::printf("  %-24s %7.3f s  %5.2f x read  (user %.3f s, system %.3f s)\n", name,
                    it->second, it->second / R.Read, cpu.User, cpu.System);
    }
    std::printf("  identification+collection %6.3f s  %5.2f x read (%ld reads of the disk)\n",
                R.Pipeline, R.Pipeline / R.Read, R.ReadCalls);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s IMAGE [LOG] [RUNS]\n", argv[0]);
        return 2;
    }
    const char* image = argv[1];
    std::string log = argc > 2 ? argv[2] : "/dev/null";
    int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    Set_Stream_Strategy("M");
    Set_Temp_Dir("");
    Register_Engine_Types();
    // The page cache holds the image for every run alike.
    Plain_Read(image);

    std::vector<RRun> all;
    for (int i = 0; i < runs; ++i) {
        all.push_back(One_Run(image, log));
        std::printf("run %d\n", i + 1);
        Print(all.back());
    }
    auto best = std::min_element(all.begin(), all.end(), [](const RRun& a, const RRun& b) {
        return a.Pipeline / a.Read < b.Pipeline / b.Read;
    });
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    std::printf("best run (lowest ratio)\n");
    Print(*best);
    std::printf("  clusters %ld, peak heap %.1f MiB (%.1f bytes per cluster), peak RSS %.1f MiB\n",
                static_cast<long>(best->Clusters), best->PeakHeap / 1048576.0,
                best->Clusters > 0 ? static_cast<double>(best->PeakHeap) / best->Clusters : 0.0,
                ru.ru_maxrss / 1024.0);
    return 0;
}
