#include "sector/TPhysicalDrive.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "sector/DiskSources.h"
#include "shared/TAppInterface.h"
#include "storage/StreamCheck.h"

std::unique_ptr<TPhysicalDrive> TPhysicalDrive::Init(Longint AStartSector, Longint AEndSector,
                                                     Longint ABufferSize, Integer ADrive,
                                                     const RGeometrie& AGeometrie,
                                                     std::unique_ptr<TSectorReader> Reader) {
    std::unique_ptr<TPhysicalDrive> d(new (std::nothrow) TPhysicalDrive);
    if (d == nullptr || !d->TSourceDrive::Init(AStartSector, AEndSector, ABufferSize))
        return nullptr;
    d->Drive = ADrive;
    d->Geometrie = AGeometrie;
    d->Reader = std::move(Reader);
    return d;
}

std::unique_ptr<TPhysicalDrive> TPhysicalDrive::Init3(Longint ABufferSize, Integer ADrive) {
    return Init3(ABufferSize, ADrive, Open_Disk_Source(ADrive));
}

std::unique_ptr<TPhysicalDrive> TPhysicalDrive::Init3(Longint ABufferSize, Integer ADrive,
                                                      std::unique_ptr<TSectorReader> Reader) {
    if (Reader == nullptr)
        return nullptr;
    RGeometrie geo = Geometry_Of_Size(Reader->Size_Bytes());
    if (geo.SekCount <= 0)
        return nullptr;
    return Init(0, geo.SekCount - 1, ABufferSize, ADrive, geo, std::move(Reader));
}

void TPhysicalDrive::LogSek_to_PhySek(Longint Log_Sek, Word& Zyl, Word& Ko, Word& Sek) const {
    Longint h = Geometrie.Kopf, s = Geometrie.Sektor;
    if (h <= 0 || s <= 0) {
        Zyl = Ko = Sek = 0;
        return;
    }
    Zyl = static_cast<Word>(Log_Sek / (h * s));
    Longint r = Log_Sek % (h * s);
    Ko = static_cast<Word>(r / s);
    Sek = static_cast<Word>(r % s + 1);
}

void TPhysicalDrive::Read_Sectors(Longint First, Longint Count, std::size_t BufOffset) {
    ++ReadCalls;
    int err = Reader == nullptr
                  ? ENXIO
                  : Reader->Read_At(Buffer.get() + BufOffset, std::int64_t{First} * SECTOR_SIZE,
                                    static_cast<std::size_t>(Count) * SECTOR_SIZE);
    if (err != 0)
        Set_Error(PD_ERR_READ, static_cast<Word>(err), PD_CLASS_WARNING);
}

bool TPhysicalDrive::Holds(Longint First, Longint Count) const {
    return Count > 0 && First >= StartSector && std::int64_t{First} + Count - 1 <= EndSector;
}

bool TPhysicalDrive::Read_Run(Longint First, Longint Count, Byte* Out) {
    if (Reader == nullptr || !Holds(First, Count) || Get_Error_Class() >= PD_CLASS_ERROR)
        return false;
    ++ReadCalls;
    // The reader may refill the window that a chunk seen in place lies in:
    // that chunk is read again when it is next asked for.
    if (Chunk != Buffer.get())
        CurrentChunk = -1;
    return Reader->Read_At(Out, std::int64_t{First} * SECTOR_SIZE,
                           static_cast<std::size_t>(Count) * SECTOR_SIZE) == 0;
}

int TPhysicalDrive::Read_Shared(Longint First, Longint Count, Byte* Out) const {
    if (Reader == nullptr)
        return ENOTSUP;
    if (!Holds(First, Count))
        return EINVAL;
    return Reader->Read_Shared(Out, std::int64_t{First} * SECTOR_SIZE,
                               static_cast<std::size_t>(Count) * SECTOR_SIZE);
}

int TPhysicalDrive::Read_Cached(Longint First, Longint Count, Byte* Out) const {
    if (Reader == nullptr)
        return ENOTSUP;
    if (!Holds(First, Count))
        return EINVAL;
    return Reader->Read_Cached(Out, std::int64_t{First} * SECTOR_SIZE,
                               static_cast<std::size_t>(Count) * SECTOR_SIZE);
}

bool TPhysicalDrive::Get_Chunk(Longint Cnk) {
    if (Get_Error_Class() >= PD_CLASS_ERROR)
        return false;
    if (Cnk == CurrentChunk)
        return true;
    if (BufferSize == 0) {
        Set_Error(PD_ERR_NO_BUFFER_ALLOCATED, 0, PD_CLASS_FATAL_ERROR);
        return false;
    }
    Reset();
    Longint first = StartSector + Cnk * ChunkSize;
    Longint count = EndSector - first + 1 < ChunkSize ? EndSector - first + 1 : ChunkSize;
    if (count <= 0) {
        Set_Error(PD_ERR_INVALID_SECTOR, 0, PD_CLASS_WARNING);
        return false;
    }
    // A whole chunk the reader holds already is used where it lies.
    if (count == ChunkSize && Reader != nullptr) {
        if (const void* v = Reader->View_At(std::int64_t{first} * SECTOR_SIZE,
                                            static_cast<std::size_t>(count) * SECTOR_SIZE)) {
            ++ReadCalls;
            Chunk = static_cast<const Byte*>(v);
            CurrentChunk = Cnk;
            return true;
        }
    }
    Chunk = Buffer.get();
    // A good read fills the first count sectors; only the rest of a short last
    // chunk needs zeros.
    std::memset(Buffer.get() + static_cast<std::size_t>(count) * SECTOR_SIZE, 0,
                static_cast<std::size_t>(BufferSize - count * SECTOR_SIZE));
    Read_Sectors(first, count, 0);
    if (Get_Error_Code() == PD_ERR_READ) {
        // Find the bad sectors one by one; the good ones keep their data.
        Reset();
        std::memset(Buffer.get(), 0, static_cast<std::size_t>(BufferSize));
        for (Longint i = 0; i < ChunkSize && first + i <= EndSector; ++i) {
            // A hole is told once for its whole area, not for each sector
            // and each pass: a rescue may leave gigabytes unread.
            std::string note;
            if (Reader != nullptr && Reader->Known_Unreadable(first + i, note)) {
                if (!note.empty() && Anwendung != nullptr)
                    Anwendung->Notify(note);
                continue;
            }
            Read_Sectors(first + i, 1, static_cast<std::size_t>(i) * SECTOR_SIZE);
            if (Get_Error_Code() == PD_ERR_READ) {
                std::memset(Buffer.get() + static_cast<std::size_t>(i) * SECTOR_SIZE, 0,
                            SECTOR_SIZE);
                Word z, k, s;
                LogSek_to_PhySek(first + i, z, k, s);
                if (Anwendung != nullptr)
                    Anwendung->Notify("***READ ERROR " + std::to_string(Get_Error_Info()) +
                                      " in sector " + std::to_string(first + i) + " (" +
                                      std::to_string(z) + "," + std::to_string(k) + "," +
                                      std::to_string(s) + ")");
                Reset();
            }
        }
    }
    CurrentChunk = Cnk;
    return true;
}

RGeometrie Geometry_Of_Size(std::int64_t Bytes, bool* Truncated) {
    RGeometrie g;
    std::int64_t sectors = Bytes < 0 ? 0 : Bytes / SECTOR_SIZE;
    if (Truncated != nullptr)
        *Truncated = sectors > MAX_LONGINT;
    if (sectors > MAX_LONGINT)
        sectors = MAX_LONGINT;
    g.SekCount = static_cast<Longint>(sectors);
    if (g.SekCount == 0)
        return g;
    g.Kopf = GEO_HEADS;
    g.Sektor = GEO_SECTORS;
    std::int64_t cyl = (sectors + GEO_HEADS * GEO_SECTORS - 1) / (GEO_HEADS * GEO_SECTORS);
    g.Zylinder = static_cast<Word>(cyl > 65535 ? 65535 : cyl);
    return g;
}

void Get_Bios_Drive_Parameters(Integer Drive, RGeometrie& Geo, Word& ErrCode) {
    Geo = RGeometrie{};
    auto reader = Open_Disk_Source(Drive);
    if (reader == nullptr) {
        ErrCode = ENODEV;
        return;
    }
    RGeometrie g = Geometry_Of_Size(reader->Size_Bytes());
    if (g.SekCount == 0) {
        ErrCode = ENODEV;
        return;
    }
    Geo = g;
    ErrCode = 0;
}

bool Drive_Exists(Integer Drv, RGeometrie& Geo) {
    std::unique_ptr<Byte[]> block(new (std::nothrow) Byte[SECTOR_SIZE]);
    GetMemCheck(block.get(), "in Drive_Exists", true);
    bool ok = false;
    // A rescue image whose first sector was never read is still a disk.
    std::string note;
    if (auto reader = Open_Disk_Source(Drv))
        ok = reader->Size_Bytes() >= SECTOR_SIZE &&
             (reader->Read_At(block.get(), 0, SECTOR_SIZE) == 0 ||
              reader->Known_Unreadable(0, note));
    Word status = 1;
    if (ok)
        Get_Bios_Drive_Parameters(Drv, Geo, status);
    if (!ok || status != 0) {
        Geo = RGeometrie{};
        return false;
    }
    return true;
}

Word SekZyl_to_Bios(Word Sektor, Word Zylinder) {
    return static_cast<Word>((Sektor & 0x3F) | ((Zylinder & 0x300) >> 2) |
                             ((Zylinder & 0xFF) << 8));
}

void Bios_to_SekZyl(Word SekZyl, Word& Sektor, Word& Zylinder) {
    Sektor = SekZyl & 0x3F;
    Zylinder = static_cast<Word>(((SekZyl & 0xC0) << 2) + (SekZyl >> 8));
}
