#pragma once

// Memory-mapped files report a failed access (the file was shortened by
// someone else after it was mapped, an I/O error, a file system gone
// read-only) as SIGBUS, not as an error code. Work on mapped files runs
// through OhneBusFehler so that such a fault ends only that work.

// Runs `arbeit(daten)` on this thread. False when a SIGBUS stopped it; the
// work must then not have held locks or allocated memory (plain loops over
// buffers, libdeflate calls). Faults outside such work keep whatever
// handling the process had before.
bool OhneBusFehler(void (*arbeit)(void*), void* daten);
