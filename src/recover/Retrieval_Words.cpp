#include "recover/Retrieval_Words.h"

std::string Retrieval_Words(const std::string& Retrieval, bool IsDir) {
    if (IsDir) {
        if (Retrieval.empty() || Retrieval[0] != 'C')
            return "its clusters as the FAT or its first cluster give them";
        std::string w = "later clusters linked by";
        const char* sep = " ";
        for (char c : Retrieval.substr(1)) {
            const char* rule = c == 'P'   ? "parent entries"
                               : c == 'L' ? "long names"
                               : c == 'A' ? "allocation order"
                               : c == 'N' ? "the next cluster"
                                          : nullptr;
            if (rule == nullptr)
                continue;
            w += sep;
            w += rule;
            sep = ", ";
        }
        return w;
    }
    if (Retrieval.empty())
        return "not completed";
    if (Retrieval.find("-F") != std::string::npos)
        return "the FAT's chain";
    if (Retrieval.find('F') != std::string::npos)
        return "confirmed by the FAT";
    if (Retrieval_Guessed(Retrieval))
        return "guessed: contiguity around other files' clusters";
    return "contiguity, in one piece";
}
