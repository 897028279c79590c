#include "util/Heap.h"

#include <gtest/gtest.h>

#include "support/HeapLimitGuard.h"
#include <memory>
#include <new>

namespace {

// Keeps the compiler from leaving out an allocation it can see is unused.
void* volatile Sink;

TEST(Heap, LiveBytesFollowAllocations) {
    struct alignas(64) RWide {
        char b[64];
    };
    std::int64_t before = Heap_Live_Bytes();
    char* p = new char[100000];
    Sink = p;
    std::int64_t held = Heap_Live_Bytes() - before;
    delete[] p;
    std::int64_t after = Heap_Live_Bytes() - before;
    auto* w = new RWide;
    Sink = w;
    std::int64_t wide = Heap_Live_Bytes() - before;
    bool aligned = reinterpret_cast<std::uintptr_t>(w) % 64 == 0;
    delete w;
    std::int64_t afterWide = Heap_Live_Bytes() - before;

    EXPECT_EQ(held, 100000);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(wide, 64);
    EXPECT_TRUE(aligned);
    EXPECT_EQ(afterWide, 0);
}

TEST(Heap, FreeHeapIsLimitMinusLiveCappedAt32Bits) {
    HeapLimitGuard guard;
    Set_Heap_Limit(Heap_Live_Bytes() + 1000000);
    EXPECT_EQ(MemAvail(), 1000000);
    EXPECT_EQ(MaxAvail(), 1000000);
    auto p = std::make_unique<char[]>(400000);
    Sink = p.get();
    EXPECT_EQ(MemAvail(), 600000);

    Set_Heap_Limit(Heap_Live_Bytes() + (std::int64_t{5} << 30));
    EXPECT_EQ(MemAvail(), 0x7FFFFFFF);
    Set_Heap_Limit(0);
    EXPECT_EQ(MemAvail(), 0);
}

int HandlerCalls = 0;
void Raise_Limit() {
    ++HandlerCalls;
    Set_Heap_Limit(Heap_Live_Bytes() + (std::int64_t{1} << 30));
}
void Give_Up() {
    ++HandlerCalls;
    throw std::bad_alloc();
}

TEST(Heap, AllocationOverTheLimitRunsTheNewHandlerAndRetries) {
    HeapLimitGuard guard;
    HandlerCalls = 0;
    Set_Heap_Limit(Heap_Live_Bytes() + 1000);
    std::set_new_handler(Raise_Limit);
    auto p = std::make_unique<char[]>(5000);
    Sink = p.get();
    EXPECT_EQ(HandlerCalls, 1);
    EXPECT_NE(p.get(), nullptr);
}

TEST(Heap, NothrowAllocationOverTheLimitGivesNullptr) {
    HeapLimitGuard guard;
    HandlerCalls = 0;
    Set_Heap_Limit(Heap_Live_Bytes() + 1000);
    char* none = new (std::nothrow) char[5000];  // no handler
    Sink = none;
    std::set_new_handler(Give_Up);
    char* refused = new (std::nothrow) char[5000];
    Sink = refused;
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(HandlerCalls, 1);
}

TEST(Heap, ZeroedBlocksAreCountedAndLimitedLikeNothrowNew) {
    HeapLimitGuard guard;
    std::int64_t before = Heap_Live_Bytes();
    auto* p = static_cast<unsigned char*>(Heap_New_Zeroed(100000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Heap_Live_Bytes() - before, 100000);
    bool zero = true;
    for (int i = 0; i < 100000; ++i)
        zero = zero && p[i] == 0;
    EXPECT_TRUE(zero);
    Heap_Delete_Zeroed(p);
    EXPECT_EQ(Heap_Live_Bytes(), before);

    HandlerCalls = 0;
    Set_Heap_Limit(Heap_Live_Bytes() + 1000);
    void* none = Heap_New_Zeroed(5000); // no handler
    std::set_new_handler(Give_Up);
    void* refused = Heap_New_Zeroed(5000);
    std::set_new_handler(Raise_Limit);
    void* retried = Heap_New_Zeroed(5000);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(retried, nullptr);
    EXPECT_EQ(HandlerCalls, 2);
    Heap_Delete_Zeroed(retried);
}

} // namespace
