#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// One entry of an archive with its stored data, read whole.
struct Eintrag {
    std::uint16_t methode = 0;
    std::uint16_t flags = 0;
    QByteArray roh;     // the stored stream
    QByteArray klar;    // its plain bytes
    QByteArray deflate; // the plain bytes deflated by libdeflate
    std::uint64_t groesse = 0;
    std::uint32_t crc = 0;
};

// The entries of `archiv` with their stored data, those of one method only
// when `methode` is given (not encrypted).
std::vector<Eintrag> EintraegeLesen(const QString& archiv, int methode = -1);

// Deflate64 throughput: decodes every Deflate64 entry of `archiv` with our
// streaming decoder, in the pieces the extraction uses, and the same plain
// data deflated by libdeflate with libdeflate's whole-buffer inflater;
// prints both rates (the fastest round of each, in CPU time) and the ratio
// of the times. False when the archive
// holds no Deflate64 entry or one decodes wrongly.
bool Deflate64Durchsatz(const QString& archiv, double& verhaeltnis);

// Decodes every entry of `archiv` on this one thread through the
// extraction's reader (read in its pieces, decoded, sizes and CRC checked),
// checking each CRC once more, without writing anything; prints the rate in
// CPU time.
bool AllesDekodieren(const QString& archiv, double& mbProSekunde);
