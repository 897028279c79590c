#include "sector/TSourceDrive.h"

#include <cstring>
#include <new>

TSourceDrive::~TSourceDrive() { Free_Buffer(); }

bool TSourceDrive::Init(Longint AStartSector, Longint AEndSector, Longint ABufferSize) {
    StartSector = AStartSector;
    EndSector = AEndSector;
    CurrentChunk = -1;
    return Allocate_Buffer(ABufferSize);
}

bool TSourceDrive::Allocate_Buffer(Longint NewSize) {
    if (Get_Error_Class() >= PD_CLASS_ERROR)
        return false;
    if (BufferSize > 0 && !Free_Buffer())
        return false;
    if (NewSize <= 0 || NewSize > MAX_TRANSFER_BUFFER || NewSize % SECTOR_SIZE != 0) {
        Set_Error(PD_ERR_MEMORY_REQUEST_TOO_HIGH, 0, PD_CLASS_FATAL_ERROR);
        return false;
    }
    Buffer.reset(new (std::nothrow) Byte[NewSize]);
    if (Buffer == nullptr) {
        Set_Error(PD_ERR_MEMORY_ALLOCATION_FAILED, 0, PD_CLASS_FATAL_ERROR);
        return false;
    }
    BufferSize = NewSize;
    ChunkSize = NewSize / SECTOR_SIZE;
    return true;
}

bool TSourceDrive::Free_Buffer() {
    if (Get_Error_Class() > PD_CLASS_WARNING)
        return false;
    Buffer.reset();
    BufferSize = 0;
    ChunkSize = 0;
    // A new buffer holds no chunk yet, and chunk numbers change with its size.
    CurrentChunk = -1;
    return true;
}

bool TSourceDrive::Get_Sector(Longint Sec, Byte* Buf) {
    if (Get_Error_Class() >= PD_CLASS_ERROR)
        return false;
    if (Sec < StartSector || Sec > EndSector) {
        std::memset(Buf, 0, SECTOR_SIZE);
        Set_Error(PD_ERR_INVALID_SECTOR, 0, PD_CLASS_WARNING);
        return false;
    }
    if (ChunkSize <= 0) {
        std::memset(Buf, 0, SECTOR_SIZE);
        Set_Error(PD_ERR_NO_BUFFER_ALLOCATED, 0, PD_CLASS_FATAL_ERROR);
        return false;
    }
    Longint rel = Sec - StartSector;
    if (!Get_Chunk(rel / ChunkSize)) {
        std::memset(Buf, 0, SECTOR_SIZE);
        return false;
    }
    std::memcpy(Buf, Buffer.get() + static_cast<std::size_t>(rel % ChunkSize) * SECTOR_SIZE, SECTOR_SIZE);
    return true;
}

void TSourceDrive::Set_Error(Word Code, Word Info, Word Class) {
    if (Class <= ErrClass)
        return;
    ErrCode = Code;
    ErrInfo = Info;
    ErrClass = Class;
}

void TSourceDrive::Reset() {
    ErrCode = 0;
    ErrInfo = 0;
    ErrClass = 0;
}
