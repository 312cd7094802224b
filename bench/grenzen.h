#pragma once

#include <QString>

// The physical bounds the benchmark prints beside our timings: what the
// compression work alone costs on every core, without reading the files,
// writing anything or any bookkeeping. Both time in wall seconds and print
// the figures they stand on.

// Inflates every deflated entry of `archiv` with libdeflate's whole-buffer
// inflater, the entries spread over `threads` threads (largest first), all
// stored data read into memory before the clock starts; checks each CRC.
bool InflateGrenze(const QString& archiv, int threads, double& sekunden);

// Deflates every file below `ordner` with libdeflate at level 6 in pieces
// of 4 MiB spread over `threads` threads, all files read into memory before
// the clock starts.
bool DeflateGrenze(const QString& ordner, int threads, double& sekunden);
