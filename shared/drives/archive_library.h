// libarchive, loaded the first time a drive holds a file that may be
// compressed or an archive (see packed_signatures.h), not when a program
// starts: a run that never meets one does not load it, nor the dozen
// libraries it rests on.
#pragma once

namespace dsk {

// True once libarchive is loaded and holds every function the drive layer
// calls; false (after one notice in the run that says why) when it cannot
// be loaded, and then no file is read as compressed or as an archive.
bool archive_library_ready();

}  // namespace dsk
