#pragma once

#include <QString>

// Deflate64 throughput: decodes every Deflate64 entry of `archiv` with our
// streaming decoder, in the pieces the extraction uses, and the same plain
// data deflated by libdeflate with libdeflate's whole-buffer inflater;
// prints both rates (the fastest round of each, in CPU time) and the ratio
// of the times. False when the archive
// holds no Deflate64 entry or one decodes wrongly.
bool Deflate64Durchsatz(const QString& archiv, double& verhaeltnis);

// Decodes every entry of `archiv` with our decoders on this one thread,
// checking each CRC, without writing anything; prints the rate in CPU time.
bool AllesDekodieren(const QString& archiv, double& mbProSekunde);
