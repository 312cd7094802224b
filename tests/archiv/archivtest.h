#pragma once

// Helpers of the archive component's tests: fixtures, files and trees on
// disk, peer programs, the messages the component showed.

#include "support/skript.h"
#include "support/speicherquelle.h"
#include "zip/komponente/lesen/verzeichnislesen.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QtTest>

#include <cstring>
#include <unistd.h>

inline QString Fixture(const QString& name) {
    return QStringLiteral(QUARNEL_QUELLE "/tests/archiv/fixtures/") + name;
}

inline QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

inline void Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).path());
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

// Everything below `wurzel`: path → content, "-> target" for links, "<Ordner>".
inline QMap<QString, QByteArray> Baum(const QString& wurzel) {
    QMap<QString, QByteArray> baum;
    QDirIterator it(wurzel, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        const QString rel = QDir(wurzel).relativeFilePath(p);
        if (fi.isSymLink()) {
            char ziel[4096];
            const ssize_t n = ::readlink(QFile::encodeName(p).constData(), ziel, sizeof ziel);
            baum[rel] = "-> " + QByteArray(ziel, n > 0 ? qsizetype(n) : 0);
        } else if (fi.isDir())
            baum[rel] = "<Ordner>";
        else
            baum[rel] = Lesen(p);
    }
    return baum;
}

inline QStringList TempReste(const QString& wurzel) {
    QStringList reste;
    QDirIterator it(wurzel, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p.contains(QLatin1String(".quarnel-")))
            reste.append(p);
    }
    return reste;
}

inline int Ausfuehren(const QString& programm, const QStringList& argumente,
                      QByteArray* ausgabe = nullptr, const QString& ordner = QString()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!ordner.isEmpty())
        p.setWorkingDirectory(ordner);
    p.start(programm, argumente);
    if (!p.waitForFinished(-1))
        return -1;
    if (ausgabe)
        *ausgabe = p.readAll();
    return p.exitCode();
}

inline QList<GestellteFrage> Meldungen(const SkriptFragen& f) {
    QList<GestellteFrage> m;
    for (const auto& g : f.gestellt)
        if (g.art == GestellteFrage::Meldung)
            m.append(g);
    return m;
}

inline QByteArray MeldungsTexte(const SkriptFragen& f) {
    QStringList t;
    for (const auto& g : f.gestellt)
        t.append(g.text);
    return t.join(QStringLiteral(" | ")).replace(u'\n', u' ').toUtf8();
}

// An archive's bytes in memory as the readers take them.
inline ArchivQuelle SpeicherQuelle(const QByteArray& d) {
    return SpeicherQuelle(d.constData(), std::size_t(d.size()));
}
