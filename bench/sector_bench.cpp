// Sector source throughput: every sector of an image through Get_Sector (one
// pread per 32-sector chunk) against a plain loop of 16 KiB reads.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "sector/DiskSources.h"
#include "sector/TPhysicalDrive.h"

namespace {

constexpr std::int64_t IMAGE_BYTES = std::int64_t{256} << 20;

const std::string& Image() {
    static std::string path = [] {
        char dir[] = "/tmp/vm_bench_XXXXXX";
        std::string p = std::string(mkdtemp(dir)) + "/image.bin";
        FILE* f = std::fopen(p.c_str(), "wb");
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7);
        for (std::int64_t n = 0; n < IMAGE_BYTES; n += static_cast<std::int64_t>(block.size()))
            std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
        std::atexit([] {
            unlink(path.c_str());
            rmdir(path.substr(0, path.rfind('/')).c_str());
        });
        return p;
    }();
    return path;
}

void BM_Get_Sector_Sequential(benchmark::State& state) {
    Clear_Disk_Sources();
    Integer drive = Add_Disk_Source(Image());
    auto d = TPhysicalDrive::Init3(16384, drive);
    Byte buf[SECTOR_SIZE];
    for (auto _ : state) {
        d->CurrentChunk = -1;
        for (Longint s = 0; s <= d->EndSector; ++s)
            d->Get_Sector(s, buf);
        benchmark::DoNotOptimize(buf);
    }
    state.SetBytesProcessed(state.iterations() * IMAGE_BYTES);
}
BENCHMARK(BM_Get_Sector_Sequential)->Unit(benchmark::kMillisecond);

void BM_Plain_16KiB_Reads(benchmark::State& state) {
    int fd = open(Image().c_str(), O_RDONLY);
    std::vector<char> buf(16384);
    for (auto _ : state) {
        for (std::int64_t off = 0; off < IMAGE_BYTES; off += 16384)
            benchmark::DoNotOptimize(pread(fd, buf.data(), buf.size(), off));
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * IMAGE_BYTES);
}
BENCHMARK(BM_Plain_16KiB_Reads)->Unit(benchmark::kMillisecond);

} // namespace
