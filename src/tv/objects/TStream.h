#pragma once
// The abstract byte stream of the framework: random access, a sticky error
// status, little-endian helpers for the stored number and string forms, and
// the framing of registered objects.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "shared/Types.h"
#include "tv/objects/TObject.h"
#include "tv/objects/TStreamable.h"

// Stream status values.
constexpr int stOk = 0;
constexpr int stError = -1;      // access error
constexpr int stInitError = -2;  // cannot initialise the stream
constexpr int stReadError = -3;  // read beyond the end of the stream
constexpr int stWriteError = -4; // cannot grow the stream
constexpr int stGetError = -5;   // Get of an unregistered object type
constexpr int stPutError = -6;   // Put of an unregistered object type

// File stream open modes.
constexpr Word stCreate = 0x3C00;    // create or truncate, read and write
constexpr Word stOpenRead = 0x3D00;  // existing file, read only
constexpr Word stOpenWrite = 0x3D01; // existing file, write only
constexpr Word stOpen = 0x3D02;      // existing file, read and write

// The deepest nesting of objects that Get reads inside one another: stored
// forms nest a few levels and a directory tree up to about 2,050 (as deep as
// a path can name), so more means damage, and following it would only use
// up the machine stack.
constexpr int MaxGetNesting = 2100;
// The most large tables (objects that make a swap stream of their own) one
// stream gives: a recovery holds five. Each costs fixed memory or an open
// file whatever its stream form says, so a form full of them must fail
// before the swap streams run out.
constexpr int MaxStreamTables = 16;

class TStream : public TObject {
public:
    // stOk, or the first error that struck the stream; while it is not stOk
    // every operation does nothing.
    int Status = stOk;
    // Detail of the error: a DOS-style error code for file errors, the object
    // type for stGetError/stPutError, else 0.
    int ErrorInfo = 0;

    // Reads Count bytes at the position into Buf and moves on. Past the end,
    // or while Status is not stOk, Buf is filled with zeros (and a read past
    // the end sets stReadError).
    virtual void Read(void* Buf, std::size_t Count) = 0;
    // Writes Count bytes at the position and moves on; the stream grows as
    // needed.
    virtual void Write(const void* Buf, std::size_t Count) = 0;
    // Moves the position to Pos (bytes from the start; may lie past the end,
    // a later write fills the gap with zeros). A negative Pos sets stError.
    virtual void Seek(std::int64_t Pos) = 0;
    // The position in bytes; -1 while Status is not stOk.
    virtual std::int64_t GetPos() = 0;
    // The size in bytes; -1 while Status is not stOk.
    virtual std::int64_t GetSize() = 0;
    // Cuts the stream at the position.
    virtual void Truncate() = 0;
    // Writes buffered data out.
    virtual void Flush() {}
    // Writes Count zero bytes at the position and moves on, as Write of that
    // many zeros does. Lets a new table be sized without copying zeros where
    // the stream has them for free.
    virtual void WriteZeros(std::int64_t Count);

    // Records an error: the first error wins, later ones are dropped.
    void Error(int Code, int Info);
    // Clears Status and ErrorInfo.
    void Reset();

    // True when Bytes bytes are left between the position and the end;
    // otherwise sets stReadError and answers false. Loaders check counts read
    // from the stream with it before they allocate.
    bool CanHold(std::int64_t Bytes);

    // Copies Count bytes from the position of S to the position of this
    // stream, through a small fixed buffer. A failing source stops the copy
    // and gives this stream the source's Status and ErrorInfo. Change, where
    // given, is applied to each piece between the read and the write.
    void CopyFrom(TStream& S, std::int64_t Count, void (*Change)(Byte*, std::size_t) = nullptr);

    // The stored number forms, little-endian at their stored sizes.
    Byte ReadByte();
    Word ReadWord();
    Integer ReadInteger();
    Longint ReadLongint();
    bool ReadBoolean(); // one byte, non-zero is true
    void WriteByte(Byte Value);
    void WriteWord(Word Value);
    void WriteInteger(Integer Value);
    void WriteLongint(Longint Value);
    void WriteBoolean(bool Value); // one byte, 0 or 1

    // A string field of declared size Size (at most 255): Size + 1 bytes, the
    // length byte first, then the characters, padded with zeros. Writing cuts
    // Value to Size characters; reading never takes more than Size
    // characters, whatever the length byte says.
    std::string ReadFixedStr(int Size);
    void WriteFixedStr(const std::string& Value, int Size);

    // Writes P as a registered object: its type word, then its stream form;
    // nullptr is written as the type word 0. A type without a loader sets
    // stPutError (ErrorInfo = the type) and writes nothing.
    void Put(const TStreamable* P);
    // Reads a registered object written by Put. The type word 0 gives
    // nullptr; an unknown type sets stGetError (ErrorInfo = the type) and
    // gives nullptr. An object is only handed out when the stream is still
    // stOk after its load. The caller owns the result. An object nested
    // deeper than MaxGetNesting in others sets stReadError.
    std::unique_ptr<TStreamable> Get();
    // Get for a place that holds only the types in Allowed: another type
    // word sets stGetError (ErrorInfo = the type) before anything of that
    // object is read. The type word 0 still gives nullptr.
    std::unique_ptr<TStreamable> Get(std::initializer_list<Word> Allowed);

    // Called by the loader of a large table before it makes its swap
    // stream: true while this stream has given fewer than MaxStreamTables
    // tables; otherwise sets stReadError and answers false.
    bool TakeTable();

private:
    std::unique_ptr<TStreamable> Load_Object(Word Type);

    int GetNesting = 0;  // Get calls under way on this stream
    int TablesTaken = 0; // TakeTable calls that answered true
};
