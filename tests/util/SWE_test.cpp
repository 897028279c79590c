#include "util/SWE.h"

#include <gtest/gtest.h>

#include "shared/DrDef.h"
#include "support/TTestHost.h"

namespace {

TEST(SWE, ShowsAnErrorBoxAndReturns) {
    TTestHost host;
    SWE(42);
    SWE(-1);
    ASSERT_EQ(host.Boxes.size(), 2u);
    EXPECT_EQ(host.Boxes[0].Text, "Software error 42");
    EXPECT_EQ(host.Boxes[0].Flags, mfError | mfCancelButton);
    EXPECT_EQ(host.Boxes[1].Text, "Software error -1");
    EXPECT_TRUE(host.Lines.empty());
}

TEST(SWE, WithoutAnApplicationWritesToStderr) {
    ASSERT_EQ(Anwendung, nullptr);
    testing::internal::CaptureStderr();
    SWE(7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Software error 7\n");
}

} // namespace
