#pragma once

#include <QString>

// File masks as users of a desktop archive manager type them: "*" stands for
// any run of characters (none included), "?" for exactly one, letter case is
// ignored. A mask ending in ".*" also takes names without a dot, so "*.*"
// takes every name and "bericht.*" takes "bericht" too.
bool PasstZuMaske(const QString& name, const QString& maske);

// True when `angabe` is a mask rather than one name.
bool IstMaske(const QString& angabe);
