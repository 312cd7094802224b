#pragma once

#include "zip/komponente/format/eintragspfad.h"
#include "zip/komponente/lesen/verzeichnislesen.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The plan of one extraction run, worked out before anything is written,
// from exactly the entries and offsets the directory reader lists.

// Entries from this size are handed out before all others, largest first.
constexpr std::uint64_t GrossesAuftragAb = std::uint64_t(1) << 20;

struct EntpackPlan {
    VerzeichnisErgebnis verzeichnis;
    std::uint64_t dateigroesse = 0;
    std::vector<ZentralEintrag> eintraege; // directory order
    // The entries asked for: in directory order, or for a list of names
    // in the order of the list (the entries of one name in directory
    // order), each entry once.
    std::vector<std::size_t> auswahl;
    // Per entry: its place in `auswahl`, the order in which its messages
    // are given and in which entries with the same target are written.
    std::vector<std::size_t> rang;
    // Names of the list that no entry has, in list order, each once.
    QStringList fehlend;
    // The order of work: large entries first, largest first, so that the
    // last piece of work is a small one; the small ones after them stay in
    // the order of `auswahl`, where neighbours share a folder.
    std::vector<std::size_t> reihe;
    // Per entry (filled for the selected ones): whether its name has a
    // place below the target and names a folder (the path itself is worked
    // out again where it is needed: a million of them held at once would
    // cost hundreds of MB), whether that target occurs only once in the
    // selection, and whether its data overlaps another entry's.
    std::vector<bool> gueltig;
    std::vector<bool> ordnerName;
    std::vector<bool> einmalig;
    std::vector<bool> ueberlappt;
    // Per entry: where the next local header in file order (or the
    // directory) begins; its data must end there.
    std::vector<std::uint64_t> grenze;
    std::uint64_t gesamt = 0; // declared plain bytes of the selection
};

// "*.*" selects every entry, anything else the entries of exactly that name.
// With `namen`, `angabe` is not looked at: the entries whose names the list
// holds are selected, each name taken as it is (never as a pattern).
// Without `gefunden` the entries are the directory's; with it, they are
// those (found by the scan of local headers for an archive whose directory
// is damaged).
EntpackPlan PlanErstellen(const QString& archiv, const QString& angabe,
                          const std::vector<ZentralEintrag>* gefunden = nullptr,
                          const QStringList* namen = nullptr);
