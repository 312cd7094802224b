#pragma once

#include "hilfeschreiben.h"

#include <QFile>
#include <QString>

// Small help files for the tests, written by the same code as quarnel.hlp.

// Two lists and five topics:
//   list 1: Erstes/01, Copyright-Informationen/99, Doppelt/02, Doppelt/03, Übersicht/04
//   list 2: Copyright-Informationen/99, Glossar/04
//   topics: "01"; "0yz2" (code 02, an empty body line); "3" (code 33);
//           "99"; "04" (the last block).
inline Hilfeinhalt Beispielinhalt() {
    Hilfeinhalt inhalt;
    inhalt.liste1 = {{QStringLiteral("Erstes"), QStringLiteral("01")},
                     {QStringLiteral("Copyright-Informationen"), QStringLiteral("99")},
                     {QStringLiteral("Doppelt"), QStringLiteral("02")},
                     {QStringLiteral("Doppelt"), QStringLiteral("03")},
                     {QStringLiteral("Übersicht"), QStringLiteral("04")}};
    inhalt.liste2 = {{QStringLiteral("Copyright-Informationen"), QStringLiteral("99")},
                     {QStringLiteral("Glossar"), QStringLiteral("04")}};
    inhalt.themen = {
        {"01", {"{\\rtf1 Eins \\b fett\\b0  Ende}"}},
        {"0yz2", {"{\\rtf1 Zwei", "", "}"}},
        {"3", {"{\\rtf1 Drei}"}},
        {"99", {"{\\rtf1 Rechte}"}},
        {"04", {"{\\rtf1 Vier\\par Zeile}"}},
    };
    return inhalt;
}

inline QByteArray Beispieldatei() {
    return HilfedateiErstellen(Beispielinhalt()).datei;
}

inline bool DateiSchreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile datei(pfad);
    return datei.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           datei.write(inhalt) == inhalt.size();
}
