// The save file "arcbolt.sav" in the launch directory: read with a bounds-checked reader, a
// bad file kept aside as "arcbolt.sav.bak", written whole through a temporary file.
#pragma once

#include "game/game/SaveData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ArcBolt::Game {

class CSaveFile {
public:
    static constexpr char kFileName[] = "arcbolt.sav";
    static constexpr char kBackupSuffix[] = ".bak";

    enum EReadResult {
        READ_OK = 0,
        READ_MISSING = 1,    // nothing at the path
        READ_UNREADABLE = 2, // there, but it cannot be opened or read
        READ_INVALID = 3,    // too short, or its reserved word is not 1
        READ_CORRECTED = 4,  // read, but it holds values the game never writes: data has the
                             // settings put in range and the ranking without those entries
    };

    // The file at the name made full (relative to the launch directory).
    explicit CSaveFile(const std::string& name = kFileName);

    const std::string& GetPath() const { return m_path; }

    // What a READ_CORRECTED read left out.
    struct SCorrections {
        bool settings = false; // a setting put in range (the full-screen byte too)
        int entries = 0;       // ranking entries dropped (CRankingTable::DropUnwritable)
    };

    // Reads the file into data; on any failure data is left as it is.
    EReadResult Read(CSaveData& data, SCorrections* corrections = nullptr) const;
    // Writes data's image (through a link to the file it leads to); the file layer's result
    // (0 written). A failure is reported with the system's reason, the same one only once in
    // a row. Refused (-1) after a bad file could not be kept aside, so it is never written
    // over.
    int Write(CSaveData& data);
    // Keeps data's image where the backstop of an end request writes it when the game's own
    // write never comes (platform/KeptFile.h); nothing once the file may not be written.
    void Keep(CSaveData& data);
    // Start-up: takes the name a file has in another case when none has the exact one,
    // removes the temporary files that killed writes left, writes data when no file is there,
    // then reads it back. A file that is there but cannot be used is moved aside (behind a
    // link, the file it leads to, beside itself) and data keeps its values; one that holds
    // values the game never writes is moved aside the same way and what it holds that the
    // game can write is read and written at once. Failures are reported to the
    // failure-message log; the game goes on with data either way.
    void Load(CSaveData& data);

    // False once a bad file could not be moved aside.
    bool IsWritable() const { return m_writable; }

private:
    // Nothing at the path, or a link to nothing.
    bool IsMissing() const;
    // Takes the name of the file the file layer reads and writes for the path.
    void ResolveName();
    // Renames the file (behind a link, the one it leads to) with kBackupSuffix added; when
    // that fails, the file is never written over. Answers whether it moved.
    bool MoveAside();

    std::string m_path;
    bool m_writable = true;
    int m_writeError = -1; // the system's error of the last failed write; -1 after a good one
    std::vector<std::uint8_t> m_kept; // the image last kept or written
};

} // namespace ArcBolt::Game
