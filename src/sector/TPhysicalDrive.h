#pragma once
// The sector source of one disk (an image file or a block device), with the
// geometry that log lines and views show.

#include <memory>
#include <string>

#include "sector/TSectorReader.h"
#include "sector/TSourceDrive.h"

struct RGeometrie {
    Word Zylinder = 0; // cylinders
    Word Kopf = 0;     // heads
    Word Sektor = 0;   // sectors per track
    Longint SekCount = 0;
};

constexpr Word GEO_HEADS = 255;
constexpr Word GEO_SECTORS = 63;

// Final: the per-sector views of the walks then ask its error record
// without a virtual call.
class TPhysicalDrive final : public TSourceDrive {
public:
    // A source for the sectors AStartSector..AEndSector of drive ADrive read
    // through Reader; nullptr when the buffer cannot be had.
    static std::unique_ptr<TPhysicalDrive> Init(Longint AStartSector, Longint AEndSector,
                                                Longint ABufferSize, Integer ADrive,
                                                const RGeometrie& AGeometrie,
                                                std::unique_ptr<TSectorReader> Reader);
    // The whole disk of drive ADrive; nullptr when it does not open, holds
    // no sector, or the buffer cannot be had.
    static std::unique_ptr<TPhysicalDrive> Init3(Longint ABufferSize, Integer ADrive);
    // The same over a reader of one's own (tests).
    static std::unique_ptr<TPhysicalDrive> Init3(Longint ABufferSize, Integer ADrive,
                                                 std::unique_ptr<TSectorReader> Reader);

    // Cylinder, head and sector of a logical sector, for log lines.
    void LogSek_to_PhySek(Longint Log_Sek, Word& Zyl, Word& Ko, Word& Sek) const;
    bool Get_Chunk(Longint Cnk) override;
    // Count sectors from First into Out (Count x 512 bytes) in one read,
    // past the chunk buffer; false, Out undefined and nothing recorded, when
    // the read fails or leaves the source's range: the caller then reads
    // them through the chunks.
    bool Read_Run(Longint First, Longint Count, Byte* Out);
    // Count sectors from First into Out in one read that records nothing and
    // leaves the buffer alone, so that other threads may read so while this
    // one reads through the chunks: 0, or the errno value of the failure
    // (TSectorReader::Read_Shared; EINVAL outside the range, ENOTSUP where
    // the reader cannot share itself), Out undefined then.
    int Read_Shared(Longint First, Longint Count, Byte* Out) const;
    // Read_Shared where it needs no wait for the disk; EAGAIN where it would
    // (TSectorReader::Read_Cached).
    int Read_Cached(Longint First, Longint Count, Byte* Out) const;
    // Whether Read_Shared can read at all: the reader shares itself.
    bool Can_Read_Shared() const {
        return Reader != nullptr && Reader->Read_Shared(nullptr, 0, 0) == 0;
    }

    Integer Drive = 0;
    RGeometrie Geometrie;

    // Number of multi-sector and single-sector reads so far (tests, benchmarks).
    long ReadCalls = 0;

private:
    TPhysicalDrive() = default;
    // Count sectors from First into the buffer at byte BufOffset; a failure
    // records PD_ERR_READ with the errno value.
    void Read_Sectors(Longint First, Longint Count, std::size_t BufOffset);

    // Whether the Count sectors from First lie on the source.
    bool Holds(Longint First, Longint Count) const;

    std::unique_ptr<TSectorReader> Reader;
};

// The geometry of a source of Bytes bytes: 512-byte sectors (a partial last
// one ignored, at most 2^31 - 1), 255 heads, 63 sectors, cylinders rounded up
// to at most 65535. Truncated is set when the source holds more sectors.
RGeometrie Geometry_Of_Size(std::int64_t Bytes, bool* Truncated = nullptr);

// The geometry of drive Drv; ErrCode 0 when its source opens and holds at
// least one sector, else an errno-like value and a zeroed geometry.
void Get_Bios_Drive_Parameters(Integer Drive, RGeometrie& Geo, Word& ErrCode);

// True when drive Drv opens read-only and its first sector reads; Geo gets
// its geometry (zeros when false).
bool Drive_Exists(Integer Drv, RGeometrie& Geo);

// The packed CX form of the classic disk call, and its inverse.
Word SekZyl_to_Bios(Word Sektor, Word Zylinder);
void Bios_to_SekZyl(Word SekZyl, Word& Sektor, Word& Zylinder);
