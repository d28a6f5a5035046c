#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvel {

// Font folders split by what a scan of them may meet. fontconfig (in this process, in libass and
// in every ffmpeg child) opens each file of its folders without asking what it is: a FIFO waits
// there for a writer that never comes, and the program with it. A folder others may write to
// (on Debian /usr/local/share/fonts, writable by the group staff) can hold one at any time.
struct FontFolderSplit {
    // Folders whose whole tree holds only regular files and folders, to be scanned whole.
    QStringList whole;
    // The entries that are neither (FIFOs, devices, sockets, links to them).
    QStringList hazards;
};

// Walks the folders as fontconfig does (names starting with "." left out, links followed, each
// folder once). A folder with a hazard anywhere below it is left out and replaced by its
// subfolders that hold none, so only the files directly in a folder beside a hazard go unscanned.
FontFolderSplit split_font_folders(const QStringList& folders);

// A fontconfig configuration that takes every setting of the file `original` (its cache folders,
// aliases and rules) but scans only `folders`. Names that cannot be written into it (not UTF-8,
// control characters) are left out; "" when that is the original's.
QByteArray guarded_fontconfig(const QString& original, const QStringList& folders);

// Points every fontconfig of this process and of the children it starts later at a
// configuration, kept in a private folder, that scans no folder holding a hazard. It sets
// FONTCONFIG_FILE, so it must be called before any other thread runs: first thing in main.
// Does nothing where fontconfig is not used or its configuration cannot be found.
void guard_font_scans();

// Writes the guarding configuration again for what the folders hold now, so that a run started
// hours after the program sees a FIFO put there meanwhile. Does nothing without the guard.
void renew_font_scan_guard();

} // namespace korvel
