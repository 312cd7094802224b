/*
 * Reads and writes text settings in the per-user native store, opening a fresh QSettings for each
 * call, keyed by the given application name and section. The shorthands fill in the system's one
 * application and section. AlsZahl and ZahlGleich read a stored text as a number.
 */
#include "einstellungen.h"

#include <QSettings>
#include <QStringList>

QString EinstellungLesen(const QString& anwendung, const QString& abschnitt,
                         const QString& schluessel, const QString& vorgabe) {
    QSettings speicher(QSettings::NativeFormat, QSettings::UserScope, anwendung);
    speicher.beginGroup(abschnitt);
    // A missing key yields the default; a present key is returned even when its value is empty.
    if (!speicher.contains(schluessel))
        return vorgabe;
    const QVariant wert = speicher.value(schluessel);
    // A hand-edited file may hold an unquoted value with commas, which the
    // store reads as a list; it still stands for the text it was.
    if (wert.metaType().id() == QMetaType::QStringList)
        return wert.toStringList().join(QLatin1Char(','));
    return wert.toString();
}

void EinstellungSchreiben(const QString& anwendung, const QString& abschnitt,
                          const QString& schluessel, const QString& wert) {
    QSettings speicher(QSettings::NativeFormat, QSettings::UserScope, anwendung);
    speicher.beginGroup(abschnitt);
    speicher.setValue(schluessel, wert);
    speicher.endGroup();
    // Writes to storage at once, so a later read from another program sees the value.
    speicher.sync();
}

QString EinstellungLesen(const QString& schluessel, const QString& vorgabe) {
    return EinstellungLesen(Anwendung, Abschnitt, schluessel, vorgabe);
}

void EinstellungSchreiben(const QString& schluessel, const QString& wert) {
    EinstellungSchreiben(Anwendung, Abschnitt, schluessel, wert);
}

std::optional<double> AlsZahl(const QString& wert) {
    const QString text = wert.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double zahl = text.toDouble(&ok); // C locale: "." is the decimal point
    if (!ok)
        return std::nullopt;
    return zahl;
}

// For example, " 2.0 " equals 2; "abc" with nichtZahl -1 equals only -1.
bool ZahlGleich(const QString& wert, double zahl, double nichtZahl) {
    return AlsZahl(wert).value_or(nichtZahl) == zahl;
}
