#include "zip/komponente/entpacken/entpackplan.h"

#include "zip/komponente/lesen/lokalerkopf.h"

#include <QFileInfo>
#include <QHash>
#include <QHashFunctions>

#include <algorithm>
#include <cstdint>

namespace {

// The entries named in `namen`, in the order of the list (one name's
// entries in directory order), each entry once; the names no entry has go
// to `fehlend`.
void NamenWaehlen(const std::vector<ZentralEintrag>& eintraege, const QStringList& namen,
                  std::vector<std::size_t>& auswahl, QStringList& fehlend) {
    QHash<QString, qsizetype> stelle; // the first place of each name in the list
    stelle.reserve(namen.size());
    for (qsizetype k = 0; k < namen.size(); ++k)
        if (!stelle.contains(namen[k]))
            stelle.insert(namen[k], k);
    std::vector<bool> getroffen(std::size_t(namen.size()), false);
    std::vector<std::pair<qsizetype, std::size_t>> treffer; // place in the list, entry
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
        const auto it = stelle.constFind(eintraege[i].name);
        if (it == stelle.constEnd())
            continue;
        treffer.emplace_back(*it, i);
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

EntpackPlan PlanErstellen(const QString& archiv, const QString& angabe,
                          const std::vector<ZentralEintrag>* gefunden, const QStringList* namen) {
    EntpackPlan plan;
    plan.dateigroesse = std::uint64_t(QFileInfo(archiv).size());
    if (gefunden) {
        // The scan's entries lie one after the other; no directory bounds them.
        plan.eintraege = *gefunden;
        plan.verzeichnis.status = VerzeichnisStatus::Gelesen;
        plan.verzeichnis.anzahl = gefunden->size();
    } else {
        plan.verzeichnis = ZentralverzeichnisLesen(
            archiv, [&plan](const ZentralEintrag& e) { plan.eintraege.push_back(e); },
            [&plan](std::uint64_t anzahl, std::uint64_t) {
                plan.eintraege.reserve(std::size_t(std::min<std::uint64_t>(anzahl, 1u << 24)));
            });
    }
    const std::vector<ZentralEintrag>& eintraege = plan.eintraege;

    if (namen) {
        NamenWaehlen(eintraege, *namen, plan.auswahl, plan.fehlend);
    } else {
        const bool alle = angabe == QLatin1String("*.*");
        for (std::size_t i = 0; i < eintraege.size(); ++i)
            if (alle || eintraege[i].name == angabe)
                plan.auswahl.push_back(i);
    }
    plan.rang.assign(eintraege.size(), SIZE_MAX);
    for (std::size_t k = 0; k < plan.auswahl.size(); ++k)
        plan.rang[plan.auswahl[k]] = k;

    // Entries whose data ranges overlap (several entries reading the same
    // bytes, the trick of non-recursive zip bombs) are refused. A record
    // covers at least its local header and its compressed data; the real
    // length of its local header is checked against its room (up to the
    // next local header in file order, or the directory) once that header
    // is read for the extraction.
    plan.ueberlappt.assign(eintraege.size(), false);
    plan.grenze.assign(eintraege.size(), plan.dateigroesse);
    std::vector<std::size_t> nachLage(eintraege.size());
    for (std::size_t i = 0; i < nachLage.size(); ++i)
        nachLage[i] = i;
    std::sort(nachLage.begin(), nachLage.end(), [&eintraege](std::size_t a, std::size_t b) {
        return eintraege[a].lokalerKopf < eintraege[b].lokalerKopf;
    });
    std::uint64_t weitestesEnde = 0;
    std::size_t weitester = 0;
    for (std::size_t k = 0; k < nachLage.size(); ++k) {
        const ZentralEintrag& e = eintraege[nachLage[k]];
        if (k > 0 && e.lokalerKopf < weitestesEnde) {
            plan.ueberlappt[nachLage[k]] = true;
            plan.ueberlappt[weitester] = true;
        }
        const std::uint64_t ende = e.lokalerKopf + LokalerKopfLaenge + e.komprimiert;
        if (k == 0 || ende > weitestesEnde) {
            weitestesEnde = ende;
            weitester = nachLage[k];
        }
        std::uint64_t& grenze = plan.grenze[nachLage[k]];
        if (k + 1 < nachLage.size())
            grenze = std::min(grenze, eintraege[nachLage[k + 1]].lokalerKopf);
        if (plan.verzeichnis.ok() && plan.verzeichnis.verzeichnisAnfang > e.lokalerKopf)
            grenze = std::min(grenze, plan.verzeichnis.verzeichnisAnfang);
    }

    // Whether each entry's target occurs only once in the selection (names
    // that occur twice are written one after the other, in directory
    // order), told by the hashes of the targets: equal hashes of different
    // targets, which are rare, only send both down that path too.
    plan.gueltig.assign(eintraege.size(), false);
    plan.ordnerName.assign(eintraege.size(), false);
    plan.einmalig.assign(eintraege.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> ziele; // hash of the target, entry
    ziele.reserve(plan.auswahl.size());
    for (std::size_t i : plan.auswahl) {
        const EintragsPfad pfad = PfadFuerEintrag(eintraege[i].name);
        plan.gueltig[i] = pfad.gueltig();
        plan.ordnerName[i] = pfad.ordner;
        ziele.emplace_back(qHash(pfad.relativ()), i);
        plan.gesamt += eintraege[i].unkomprimiert;
    }
    std::sort(ziele.begin(), ziele.end());
    for (std::size_t k = 0; k < ziele.size(); ++k)
        plan.einmalig[ziele[k].second] =
            (k == 0 || ziele[k - 1].first != ziele[k].first) &&
            (k + 1 == ziele.size() || ziele[k + 1].first != ziele[k].first);

    plan.reihe = plan.auswahl;
    const auto gross =
        std::stable_partition(plan.reihe.begin(), plan.reihe.end(), [&eintraege](std::size_t i) {
            return eintraege[i].unkomprimiert >= GrossesAuftragAb;
        });
    std::stable_sort(plan.reihe.begin(), gross, [&eintraege](std::size_t a, std::size_t b) {
        return eintraege[a].unkomprimiert > eintraege[b].unkomprimiert;
    });
    return plan;
}
