#include "zip/komponente/entpacken/entpackplan.h"

#include "zip/komponente/lesen/lokalerkopf.h"
#include "zip/komponente/lesen/ueberlappung.h"

#include <QFileInfo>
#include <QHash>
#include <QHashFunctions>

#include <algorithm>
#include <cstdint>

namespace {

// The entries named in `namen`, in the order of the list (one name's
// entries in directory order), each entry once; the names no entry has go
// to `fehlend`.
void NamenWaehlen(const EintragsTabelle& eintraege, const QStringList& namen,
                  std::vector<std::uint32_t>& auswahl, QStringList& fehlend) {
    QHash<QString, qsizetype> stelle; // the first place of each name in the list
    stelle.reserve(namen.size());
    for (qsizetype k = 0; k < namen.size(); ++k)
        if (!stelle.contains(namen[k]))
            stelle.insert(namen[k], k);
    std::vector<bool> getroffen(std::size_t(namen.size()), false);
    std::vector<std::pair<qsizetype, std::uint32_t>> treffer; // place in the list, entry
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
        const auto it = stelle.constFind(eintraege.Name(i));
        if (it == stelle.constEnd())
            continue;
        treffer.emplace_back(*it, std::uint32_t(i));
        getroffen[std::size_t(*it)] = true;
    }
    std::stable_sort(treffer.begin(), treffer.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auswahl.reserve(treffer.size());
    for (const auto& [k, i] : treffer)
        auswahl.push_back(i);
    for (qsizetype k = 0; k < namen.size(); ++k)
        if (stelle.value(namen[k]) == k && !getroffen[std::size_t(k)])
            fehlend.append(namen[k]);
}

} // namespace

std::size_t EntpackPlan::Rang(std::size_t index) const {
    if (!rang.empty())
        return rang[index] == UINT32_MAX ? SIZE_MAX : rang[index];
    // Without `rang` the selection is in directory order.
    const auto it = std::lower_bound(auswahl.begin(), auswahl.end(), std::uint32_t(index));
    return it != auswahl.end() && *it == index ? std::size_t(it - auswahl.begin()) : SIZE_MAX;
}

std::uint64_t EntpackPlan::Grenze(std::size_t index) const {
    const std::uint32_t abstand = grenzAbstand[index];
    if (abstand != UINT32_MAX)
        return Eintraege().LokalerKopf(index) + abstand;
    const auto it = std::lower_bound(grenzeWeit.begin(), grenzeWeit.end(), std::uint32_t(index),
                                     [](const std::pair<std::uint32_t, std::uint64_t>& p,
                                        std::uint32_t k) { return p.first < k; });
    return it->second;
}

EntpackPlan PlanErstellen(const QString& archiv, const QString& angabe,
                          const EintragsTabelle* gefunden, const QStringList* namen) {
    EntpackPlan plan;
    plan.dateigroesse = std::uint64_t(QFileInfo(archiv).size());
    if (gefunden) {
        // The scan's entries lie one after the other; no directory bounds them.
        plan.gefunden = gefunden;
        plan.verzeichnis.status = VerzeichnisStatus::Gelesen;
        plan.verzeichnis.anzahl = gefunden->size();
    } else {
        plan.verzeichnis = ZentralverzeichnisLesen(
            archiv, [&plan](const ZentralEintrag& e) { plan.gelesen.Hinzu(e); },
            [&plan](std::uint64_t anzahl, std::uint64_t groesse) {
                plan.gelesen.Vormerken(anzahl, groesse);
            });
    }
    const EintragsTabelle& eintraege = plan.Eintraege();
    const std::size_t n = eintraege.size();
    // Entries are counted in 32 bits here; a table of more would not fit
    // in memory anyway.
    if (n >= UINT32_MAX) {
        plan.verzeichnis.status = VerzeichnisStatus::Unlesbar;
        return plan;
    }

    if (namen) {
        NamenWaehlen(eintraege, *namen, plan.auswahl, plan.fehlend);
        if (!std::is_sorted(plan.auswahl.begin(), plan.auswahl.end())) {
            plan.rang.assign(n, UINT32_MAX);
            for (std::size_t k = 0; k < plan.auswahl.size(); ++k)
                plan.rang[plan.auswahl[k]] = std::uint32_t(k);
        }
    } else if (angabe == QLatin1String("*.*")) {
        plan.auswahl.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            plan.auswahl[i] = std::uint32_t(i);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (eintraege.Name(i) == angabe)
                plan.auswahl.push_back(std::uint32_t(i));
    }

    // Entries whose data ranges overlap (several entries reading the same
    // bytes, the trick of non-recursive zip bombs) are refused. A record
    // covers at least its local header and its compressed data; the real
    // length of its local header is checked against its room (up to the
    // next local header in file order, or the directory) once that header
    // is read for the extraction.
    plan.ueberlappt.assign(n, false);
    plan.grenzAbstand.assign(n, 0);
    {
        std::vector<std::uint32_t> nachLage(n);
        for (std::size_t i = 0; i < n; ++i)
            nachLage[i] = std::uint32_t(i);
        std::sort(nachLage.begin(), nachLage.end(), [&eintraege](std::uint32_t a, std::uint32_t b) {
            return eintraege.LokalerKopf(a) < eintraege.LokalerKopf(b);
        });
        Ueberlappung ueberlappung;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = nachLage[k];
            const std::uint64_t kopf = eintraege.LokalerKopf(i);
            std::size_t frueher = 0;
            if (ueberlappung.Naechster(i, kopf, eintraege.Komprimiert(i), &frueher)) {
                plan.ueberlappt[i] = true;
                plan.ueberlappt[frueher] = true;
            }
            std::uint64_t grenze = plan.dateigroesse;
            if (k + 1 < n)
                grenze = std::min(grenze, eintraege.LokalerKopf(nachLage[k + 1]));
            if (plan.verzeichnis.ok() && plan.verzeichnis.verzeichnisAnfang > kopf)
                grenze = std::min(grenze, plan.verzeichnis.verzeichnisAnfang);
            // A header behind the file's end has a bound in front of it;
            // its checks refuse it before the bound is looked at.
            if (grenze >= kopf && grenze - kopf < UINT32_MAX) {
                plan.grenzAbstand[i] = std::uint32_t(grenze - kopf);
            } else {
                plan.grenzAbstand[i] = UINT32_MAX;
                plan.grenzeWeit.emplace_back(std::uint32_t(i), grenze);
            }
        }
        std::sort(plan.grenzeWeit.begin(), plan.grenzeWeit.end());
    }

    // Whether each entry's target occurs only once in the selection (names
    // that occur twice are written one after the other, in directory
    // order), told by the hashes of the targets: equal hashes of different
    // targets, which are rare, only send both down that path too.
    plan.gueltig.assign(n, false);
    plan.ordnerName.assign(n, false);
    plan.einmalig.assign(n, false);
    {
        std::vector<std::uint64_t> ziele; // hash of the target above, entry below
        ziele.reserve(plan.auswahl.size());
        for (const std::uint32_t i : plan.auswahl) {
            const EintragsPfad pfad = PfadFuerEintrag(eintraege.Name(i));
            plan.gueltig[i] = pfad.gueltig();
            plan.ordnerName[i] = pfad.ordner;
            ziele.push_back((std::uint64_t(std::uint32_t(qHash(pfad.relativ()))) << 32) | i);
            plan.gesamt += eintraege.Unkomprimiert(i);
        }
        std::sort(ziele.begin(), ziele.end());
        const auto ziel = [&ziele](std::size_t k) { return ziele[k] >> 32; };
        for (std::size_t k = 0; k < ziele.size(); ++k)
            plan.einmalig[std::uint32_t(ziele[k])] =
                (k == 0 || ziel(k - 1) != ziel(k)) &&
                (k + 1 == ziele.size() || ziel(k + 1) != ziel(k));
    }

    for (const std::uint32_t i : plan.auswahl)
        if (eintraege.Unkomprimiert(i) >= GrossesAuftragAb)
            plan.grosse.push_back(i);
    std::stable_sort(plan.grosse.begin(), plan.grosse.end(),
                     [&eintraege](std::uint32_t a, std::uint32_t b) {
                         return eintraege.Unkomprimiert(a) > eintraege.Unkomprimiert(b);
                     });
    return plan;
}
