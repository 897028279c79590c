#pragma once
// The retrieval text of an entry in words, so that a user tells a chain the
// FAT confirms from one that contiguity gives and from a guess.

#include <string>

// Retrieval: the entry's text ("DSF", "DF-F", "DG", "CPL", ""); IsDir: the
// entry is a directory.
std::string Retrieval_Words(const std::string& Retrieval, bool IsDir);

// True for a chain that went around the clusters of other files.
inline bool Retrieval_Guessed(const std::string& Retrieval) {
    return Retrieval.find('G') != std::string::npos;
}

// The evidence that placed a directory continuation (P, L, A, N) in words.
std::string Placement_Words(char How);
