#include "storage/ORecordCache.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "tv/objects/TMemoryStream.h"

namespace {

// Exchanges and writes through a cache of small blocks agree with the same
// steps on a plain array: blocks in use are never evicted under a caller,
// and every change reaches the stream.
TEST(ORecordCache, AgreesWithAPlainArray) {
    constexpr Longint N = 101;
    constexpr std::size_t SIZE = 12;
    std::vector<Byte> model(N * SIZE);
    for (std::size_t i = 0; i < model.size(); ++i)
        model[i] = static_cast<Byte>(i * 7);
    TMemoryStream s(0, 0);
    s.Write(model.data(), model.size());
    int failures = 0;
    {
        ORecordCache c(s, N, SIZE, 3, [&](Longint) { ++failures; }, [&](Longint, const Byte*) { ++failures; });
        std::mt19937 rng(7);
        for (int step = 0; step < 20000; ++step) {
            Longint a = static_cast<Longint>(rng() % N), b = static_cast<Longint>(rng() % N);
            if (step % 3 == 0) {
                c.Exchange(a, b);
                std::swap_ranges(model.begin() + a * SIZE, model.begin() + (a + 1) * SIZE, model.begin() + b * SIZE);
            } else if (step % 3 == 1) {
                Byte* r = c.Record(a, true);
                r[0] = static_cast<Byte>(step);
                model[a * SIZE] = static_cast<Byte>(step);
            } else {
                ASSERT_EQ(0, std::memcmp(c.Record(a), model.data() + a * SIZE, SIZE)) << "step " << step;
            }
        }
    }
    std::vector<Byte> back(model.size());
    s.Seek(0);
    s.Read(back.data(), back.size());
    EXPECT_EQ(back, model);
    EXPECT_EQ(failures, 0);
}

} // namespace
