#pragma once

#include "zip/komponente/komponentenrahmen.h"

#include "zip/komponente/format/eintragstabelle.h"

#include <QString>
#include <QStringList>

// Extracts "*.*" (every entry) or the entries named exactly `angabe` from
// `archiv` into `ziel`; with `namen`, the entries of those names, in the
// order of the list (see PlanErstellen). Problems (refused names, names no
// entry has, unsupported methods, wrong data, full disk, entries skipped for
// want of a password) are collected and shown in one message at the end;
// the other entries go on. True when every selected entry was written (or
// kept on request). `gefunden`: the entries to take instead of the
// directory's.
bool Entpacken(const QString& archiv, const QString& angabe, const QString& ziel, Rahmen& rahmen,
               const EintragsTabelle* gefunden = nullptr, const QStringList* namen = nullptr);
