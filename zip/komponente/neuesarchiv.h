#pragma once

// The file lives with the other writing files now; this name stays for
// includes that still use it.
#include "zip/komponente/schreiben/neuesarchiv.h"
