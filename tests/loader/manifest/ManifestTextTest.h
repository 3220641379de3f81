// ManifestTextTest: manifests written from text into a folder of the
// test's own and read as prplay reads them (readManifest), with what they
// give put in words relative to that folder, for tables of cases.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ScratchFolderTest.h"
#include "manifest/Manifest.h"

namespace prplay {

class ManifestTextTest : public ScratchFolderTest {
protected:
    explicit ManifestTextTest(std::string name) : ScratchFolderTest(std::move(name)) {}

    // Writes `text` as the file `name` of the folder (its own folder, one
    // level deep, made first).
    void write(const std::string &name, const std::string &text) {
        const size_t slash = name.find('/');
        if (slash != std::string::npos) {
            mkdir((directory + name.substr(0, slash)).c_str(), 0700);
        }
        std::ofstream(directory + name, std::ios::binary | std::ios::trunc) << text;
    }

    // readManifest of the folder's file `name`: false with the refusal,
    // the folder's path taken out of it.
    bool read(const std::string &name, unsigned period, std::vector<Representation> *out,
              std::string *error) {
        const bool read = readManifest(directory + name, period, out, error);
        for (size_t at; (at = error->find(directory)) != std::string::npos;) {
            error->erase(at, directory.size());
        }
        return read;
    }

    // Each piece as its path relative to the folder, then " @OFFSET+SIZE"
    // for a range and " from SECONDS" for a later Period's init segment.
    std::vector<std::string> pieces(const Representation &representation) const {
        std::vector<std::string> words;
        for (const FilePiece &piece : representation.pieces) {
            std::string word = piece.path.rfind(directory, 0) == 0
                                   ? piece.path.substr(directory.size())
                                   : "(outside) " + piece.path;
            if (piece.offset != 0 || piece.size != -1) {
                word += " @" + std::to_string(piece.offset) + "+" + std::to_string(piece.size);
            }
            if (piece.periodStart) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%g", piece.periodSeconds);
                word += std::string(" from ") + seconds;
            }
            words.push_back(word);
        }
        return words;
    }
};

}  // namespace prplay
