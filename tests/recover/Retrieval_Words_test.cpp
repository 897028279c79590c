#include <gtest/gtest.h>

#include "recover/Retrieval_Words.h"

namespace {

TEST(RetrievalWords, TellConfirmedChainsFromContiguityAndGuesses) {
    struct RCase {
        const char* Retrieval;
        bool IsDir;
        const char* Words;
    } cases[] = {
        {"DSF", false, "confirmed by the FAT"},
        {"DF-F", false, "the FAT's chain"},
        {"D", false, "contiguity, in one piece"},
        {"DSG", false, "guessed: contiguity around other files' clusters"},
        {"DSGV", false, "guessed: contiguity around other files' clusters, its contents confirm it"},
        {"DGX", false, "guessed: contiguity around other files' clusters, its contents contradict it"},
        {"", false, "not completed"},
        {"", true, "its clusters as the FAT or its first cluster give them"},
        {"CPLA", true, "later clusters linked by parent entries, long names, allocation order"},
        {"CN", true, "later clusters linked by the next cluster"},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(Retrieval_Words(c.Retrieval, c.IsDir), c.Words) << c.Retrieval;
}

} // namespace
