#pragma once

#include "document/FilePath.h"

#include <QString>
#include <functional>
#include <initializer_list>

class QIODevice;

// Writes a file the safe way: into a temporary file beside it, which replaces
// the old file only once everything is written and flushed. A failed save
// leaves the old file as it was and no temporary file behind. The new file
// keeps the old one's permission bits, and its owner and group where the
// process may set them. A symbolic link is followed: the file it names is
// replaced, the link stays. What is no regular file is never replaced: a
// character device (/dev/null) is written to as it is, a FIFO, socket or
// block device is refused.
// "Cannot create file %s" when the file cannot be made, may not be written by
// this user (replacing it would need only the folder's permission), or
// cannot take the name once written; "Stream write error" when writing stops
// part-way.
void SaveThroughTemporary(const TFilePath& fileName, const std::function<void(QIODevice&)>& write);

// Makes these signals remove the temporary of a save under way before they
// end the process as they always would; a signal the process ignores stays
// ignored. For the programs' main routines: a save cut short by Ctrl+C, a
// kill or a logout leaves no half-written file beside the old one.
void RemoveTemporaryOnSignals(std::initializer_list<int> signalNumbers);

// Writes all of `size` bytes; "Stream write error" when the device takes less.
void WriteAll(QIODevice& device, const char* data, qint64 size);

// Where a save touches the disk, in the order it does: making the file (the
// temporary, or opening a device), each write of a full buffer, the write
// of what is left at the end, the sync, the close, the rename.
enum class TDiskStep { Create, Write, Flush, Sync, Close, Rename };

// A seam for the tests: asked before each step of every save; 0 lets the
// step happen, an errno value makes it fail as the system would with that
// error, and ShortWrite lets a write take only part of its bytes (the rest
// is then written by the next call, as after any short write). Unset, as in
// the program, every step simply happens.
constexpr int ShortWrite = -1;
using TDiskFault = std::function<int(TDiskStep)>;
void SetDiskFault(TDiskFault fault);
