#pragma once

#include <QString>

#include <sys/stat.h>

// What the new file of a change takes over from the archive it replaces:
// owner, group, mode (set-id bits included) and extended attributes (ACLs
// among them). A change that could not keep them is refused beforehand.

// Why the archive `st` cannot be replaced by a new file that keeps what it
// has, in German; empty when it can: another user's archive (only the
// superuser can give a file to another user), a group this user is not in,
// further hard links to it (the new file would take the place of one name
// only, the others keep the old archive).
QString BesitzHindernis(const struct stat& st);

// Gives the new file `neu` the owner, group, mode and extended attributes
// of the old archive `alt` (both open); 0, or the errno value of the step
// that failed.
int EigenschaftenUebernehmen(int alt, int neu);
