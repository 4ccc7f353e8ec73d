// Tests: a data folder that answers as a real one may, without the real one. Opens that the system
// refuses (another owner's file, mode 600, as root is never refused), reads that fail midway (a
// failing disk) and a folder whose every request answers late (a home folder over a slow network).
// The file calls of the program ask these before they reach the system; each answers at once when
// nothing is set.
#pragma once

#include <cstdint>
#include <string>

namespace sys
{

// Whether `name` is one of `names`, a comma-separated list (as the seams' variables give them).
bool NameListed(const std::string& names, const std::string& name);

// The open of a file whose name is one of `names` (comma-separated, as "prefs.dat,hiscore.dat")
// fails with `errorNumber` (MURKWELL_REFUSED_OPEN=<names> sets them at the start, with EACCES);
// empty names end it.
void SetRefusedOpens(const std::string& names, int errorNumber);
// The error the open of `path` is to fail with, 0 when none.
int RefusedOpenError(const std::string& path);

// A read of a file whose name is one of `names` fails (EIO) once the file's first block has been
// delivered, as a disk failing midway through a file does (MURKWELL_FAILED_READ=<names> sets them
// at the start); empty names end it.
void SetFailedReads(const std::string& names);
// The error a read of `path` at `offset` is to fail with, 0 when none.
int FailedReadError(const std::string& path, long offset);
// The block a failing read delivers before it fails.
constexpr long kFailedReadFirstBlock = 4096;

// Every request on a path under `folder` (an open, a read or write of an open file, a rename,
// a look at what is at a name; not a seek in an open file) answers `ms` late
// (MURKWELL_SLOW_FOLDER=<ms>:<folder> sets it at the start); 0 ends it.
void SetSlowFolder(uint32_t ms, const std::string& folder);
// Waits as that folder would before a request on `path`.
void WaitAsASlowFolderWould(const std::string& path);
// How many requests were made late so far.
uint64_t GetSlowFolderRequests();

} // namespace sys
