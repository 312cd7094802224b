#pragma once

#include "zip/komponente/format/eintragspfad.h"
#include "zip/komponente/format/eintragstabelle.h"
#include "zip/komponente/lesen/verzeichnislesen.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The plan of one extraction run, worked out before anything is written,
// from exactly the entries and offsets the directory reader lists.
//
// A run over a million entries holds its plan throughout: every list here
// takes at most a few bytes per entry, entries are counted in 32 bits.

// Entries from this size are handed out before all others, largest first.
constexpr std::uint64_t GrossesAuftragAb = std::uint64_t(1) << 20;

struct EntpackPlan {
    VerzeichnisErgebnis verzeichnis;
    std::uint64_t dateigroesse = 0;
    // The entries in directory order: read for this run, or those found by
    // the scan of local headers, which the plan only points to.
    const EintragsTabelle& Eintraege() const { return gefunden ? *gefunden : gelesen; }
    EintragsTabelle gelesen;
    const EintragsTabelle* gefunden = nullptr;
    // The entries asked for: in directory order, or for a list of names
    // in the order of the list (the entries of one name in directory
    // order), each entry once.
    std::vector<std::uint32_t> auswahl;
    // Names of the list that no entry has, in list order, each once.
    QStringList fehlend;
    // Calls `jeEintrag(index)` in the order of work until it returns
    // false: large entries first, largest first, so that the last piece of
    // work is a small one; the small ones after them stay in the order of
    // `auswahl`, where neighbours share a folder.
    template <class F> void InReihe(F jeEintrag) const {
        for (const std::uint32_t i : grosse)
            if (!jeEintrag(std::size_t(i)))
                return;
        const EintragsTabelle& eintraege = Eintraege();
        for (const std::uint32_t i : auswahl)
            if (eintraege.Unkomprimiert(i) < GrossesAuftragAb && !jeEintrag(std::size_t(i)))
                return;
    }
    // Per entry (filled for the selected ones): whether its name has a
    // place below the target and names a folder (the path itself is worked
    // out again where it is needed: a million of them held at once would
    // cost hundreds of MB), whether that target occurs only once in the
    // selection, and whether its data overlaps another entry's.
    std::vector<bool> gueltig;
    std::vector<bool> ordnerName;
    std::vector<bool> einmalig;
    std::vector<bool> ueberlappt;
    std::uint64_t gesamt = 0; // declared plain bytes of the selection

    // The entry's place in `auswahl`: the order in which its messages are
    // given and in which entries with the same target are written.
    std::size_t Rang(std::size_t index) const;
    // Where the next local header in file order (or the directory) begins;
    // the entry's data must end there.
    std::uint64_t Grenze(std::size_t index) const;

    // Filled by PlanErstellen: the large entries of `auswahl` in the order
    // of work; `rang` only when `auswahl` is not in directory order; the
    // bounds as distances from the entries' local headers, those too far
    // for 32 bits in `grenzeWeit` (by entry).
    std::vector<std::uint32_t> grosse;
    std::vector<std::uint32_t> rang;
    std::vector<std::uint32_t> grenzAbstand;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> grenzeWeit;
};

// "*.*" selects every entry, anything else the entries of exactly that name.
// With `namen`, `angabe` is not looked at: the entries whose names the list
// holds are selected, each name taken as it is (never as a pattern).
// Without `gefunden` the entries are the directory's; with it, they are
// those (found by the scan of local headers for an archive whose directory
// is damaged), and `gefunden` must outlive the plan.
EntpackPlan PlanErstellen(const QString& archiv, const QString& angabe,
                          const EintragsTabelle* gefunden = nullptr,
                          const QStringList* namen = nullptr);
