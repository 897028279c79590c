#include "util/Heap.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "util/RunError.h"

// Referenced by a link option of the util library, so that this file and with
// it the counting operator new are part of every program.
extern "C" {
int Vellomar_Heap_Anchor = 0;
}

namespace {

// Every block carries its size in front of it; the header keeps the default
// new alignment.
constexpr std::size_t HEADER = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(HEADER >= sizeof(std::size_t));

std::atomic<std::int64_t> LiveBytes{0};
std::atomic<std::int64_t> Limit{-1};

// MemAvailable of /proc/meminfo in bytes; read without allocating, since this
// runs inside the first operator new.
std::int64_t Mem_Available() {
    char buf[4096];
    int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return INT64_MAX;
    ssize_t n = read(fd, buf, sizeof(buf) - 1);
    close(fd);
    if (n <= 0)
        return INT64_MAX;
    buf[n] = 0;
    const char* p = std::strstr(buf, "MemAvailable:");
    if (p == nullptr)
        return INT64_MAX;
    return std::strtoll(p + 13, nullptr, 10) * 1024;
}

std::int64_t Current_Limit() {
    std::int64_t l = Limit.load(std::memory_order_relaxed);
    if (l >= 0)
        return l;
    const char* env = std::getenv("VELLOMAR_HEAP_LIMIT");
    char* end = nullptr;
    long long v = env != nullptr ? std::strtoll(env, &end, 10) : -1;
    l = (env != nullptr && end != env && v >= 0) ? v : Mem_Available();
    Limit.store(l, std::memory_order_relaxed);
    return l;
}

// One try: nullptr when the limit or the system refuses. Zeroed blocks come
// from calloc, which need not clear what a heap extension just brought;
// they keep the default alignment.
void* Try_Allocate(std::size_t size, std::size_t align, bool zeroed) {
    std::int64_t live = LiveBytes.load(std::memory_order_relaxed);
    if (static_cast<std::int64_t>(size) > Current_Limit() - live)
        return nullptr;
    std::size_t header = align > HEADER ? align : HEADER;
    if (size > SIZE_MAX - header)
        return nullptr;
    void* raw = zeroed ? std::calloc(1, header + size)
                : align > HEADER
                    ? std::aligned_alloc(align, (header + size + align - 1) / align * align)
                    : std::malloc(header + size);
    if (raw == nullptr)
        return nullptr;
    char* p = static_cast<char*>(raw) + header;
    std::memcpy(p - sizeof(std::size_t), &size, sizeof(size));
    LiveBytes.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    return p;
}

// The allocation loop of operator new: run the new-handler and try again.
void* Allocate(std::size_t size, std::size_t align, bool nothrow, bool zeroed = false) {
    for (;;) {
        if (void* p = Try_Allocate(size, align, zeroed))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            if (nothrow)
                return nullptr;
            RunError(203);
        }
        if (nothrow) {
            // A handler that gives up throws; a nothrow request then fails.
            try {
                handler();
            } catch (...) {
                return nullptr;
            }
        } else {
            handler();
        }
    }
}

void Release(void* p, std::size_t align) {
    if (p == nullptr)
        return;
    std::size_t size;
    std::memcpy(&size, static_cast<char*>(p) - sizeof(std::size_t), sizeof(size));
    LiveBytes.fetch_sub(static_cast<std::int64_t>(size), std::memory_order_relaxed);
    std::size_t header = align > HEADER ? align : HEADER;
    std::free(static_cast<char*>(p) - header);
}

Longint Capped(std::int64_t v) {
    if (v < 0)
        return 0;
    return v > MAX_LONGINT ? MAX_LONGINT : static_cast<Longint>(v);
}

} // namespace

Longint MemAvail() { return Capped(Current_Limit() - LiveBytes.load(std::memory_order_relaxed)); }
Longint MaxAvail() { return MemAvail(); }
std::int64_t Heap_Live_Bytes() { return LiveBytes.load(std::memory_order_relaxed); }
std::int64_t Heap_Limit() { return Current_Limit(); }
void Set_Heap_Limit(std::int64_t Bytes) { Limit.store(Bytes < 0 ? 0 : Bytes, std::memory_order_relaxed); }
void* Heap_New_Zeroed(std::size_t Size) noexcept {
    return Allocate(Size, HEADER, true, true);
}
void Heap_Delete_Zeroed(void* P) noexcept {
    Release(P, HEADER);
}

// The replaceable global allocation functions.
void* operator new(std::size_t n) { return Allocate(n, HEADER, false); }
void* operator new[](std::size_t n) { return Allocate(n, HEADER, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, HEADER, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, HEADER, true); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a), false); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a), false); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a), true);
}
void operator delete(void* p) noexcept { Release(p, HEADER); }
void operator delete[](void* p) noexcept { Release(p, HEADER); }
void operator delete(void* p, std::size_t) noexcept { Release(p, HEADER); }
void operator delete[](void* p, std::size_t) noexcept { Release(p, HEADER); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p, HEADER); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p, HEADER); }
void operator delete(void* p, std::align_val_t a) noexcept { Release(p, static_cast<std::size_t>(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { Release(p, static_cast<std::size_t>(a)); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { Release(p, static_cast<std::size_t>(a)); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { Release(p, static_cast<std::size_t>(a)); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
    Release(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
    Release(p, static_cast<std::size_t>(a));
}
