#pragma once

// Helpers of the archive component's tests, shared by its topic programs:
// fixtures, files and trees on disk, peer programs and the child process,
// the messages the component showed, listings, generated contents.

#include "support/skript.h"
#include "support/speicherquelle.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/zipkomponente.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <QStandardPaths>

#include <cstring>
#include <sys/mount.h>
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

// The entries a listing reports, in its order.
inline QList<ZipDateiInformation> Auflisten(const QString& pfad, bool* ok = nullptr) {
    ZipKomponente zip;
    QList<ZipDateiInformation> liste;
    QObject::connect(&zip, &ZipKomponente::ZipFileInformation,
                     [&](const ZipDateiInformation& i) { liste.append(i); });
    const bool gelesen = zip.ZipReadDirectory(pfad);
    if (ok)
        *ok = gelesen;
    return liste;
}

inline QStringList Namen(const QList<ZipDateiInformation>& liste) {
    QStringList n;
    for (const auto& i : liste)
        n.append(i.Filename);
    return n;
}

// Text runs between random bytes: a large file that deflate really shrinks.
inline QByteArray Gemischt(qsizetype n) {
    QByteArray d;
    d.reserve(n);
    QRandomGenerator zufall(7);
    while (d.size() < n) {
        if (zufall.bounded(2))
            d.append(QByteArray::number(zufall.generate64()).repeated(1 + int(zufall.bounded(40))));
        else
            for (int i = 0; i < 512; ++i)
                d.append(char(zufall.bounded(256)));
    }
    d.truncate(n);
    return d;
}

// The child process that adds or extracts under limits (archiv_helfer.cpp).
inline QString Helfer() {
    return QStringLiteral(QUARNEL_BAU "/tests/archiv/archiv_helfer");
}

// Random bytes that do not compress, the same for each size.
inline QByteArray Zufallsdaten(qsizetype n) {
    QByteArray d(n, Qt::Uninitialized);
    QRandomGenerator zufall(99);
    zufall.fillRange(reinterpret_cast<quint32*>(d.data()), n / 4);
    return d;
}

// A tree of mixed content: compressible text, incompressible bytes (zip
// stores them; a large file of them is stored by the add too), empty files
// and folders, deep folders, a link, files larger than the others so the
// workers get unequal pieces.
inline void GemischterBaum(const QString& wurzel) {
    for (int i = 0; i < 40; ++i)
        Schreiben(wurzel + QStringLiteral("/text/t%1.txt").arg(i),
                  QByteArray("Zeile ").repeated(1 + i * 37) + QByteArray::number(i));
    for (int i = 0; i < 6; ++i)
        Schreiben(wurzel + QStringLiteral("/zufall/z%1.bin").arg(i),
                  Zufallsdaten(50'000 + i * 40'000));
    Schreiben(wurzel + "/leer.txt", QByteArray());
    Schreiben(wurzel + "/tief/x/y/z/klein.txt", "klein");
    Schreiben(wurzel + "/gross.bin",
              Zufallsdaten(1 << 20) + QByteArray(3 << 20, 'a') + Zufallsdaten(1 << 19));
    Schreiben(wurzel + "/zufall_gross.bin", Zufallsdaten(9 << 20));
    QDir().mkpath(wurzel + "/leerer_ordner");
    QVERIFY(QFile::link("text/t1.txt", wurzel + "/verweis"));
}

// An XFS file system with shared blocks (reflink), in an image file below
// `ordner`, mounted at `ordner`/platte while the object lives. Needs
// mkfs.xfs and the right to mount (root); `grund` says why it is missing.
class XfsPlatte {
public:
    explicit XfsPlatte(const QString& ordner) {
        QString mkfs = QStandardPaths::findExecutable("mkfs.xfs");
        if (mkfs.isEmpty())
            mkfs = QStandardPaths::findExecutable("mkfs.xfs", {"/usr/sbin", "/sbin"});
        if (mkfs.isEmpty()) {
            grund = "mkfs.xfs is not installed (package xfsprogs)";
            return;
        }
        const QString abbild = ordner + "/xfs.img";
        {
            QFile f(abbild);
            // The least XFS takes is 300 MB; the file stays sparse.
            if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(320) << 20)) {
                grund = "no room for the XFS image";
                return;
            }
        }
        QByteArray ausgabe;
        if (Ausfuehren(mkfs, {"-q", "-f", "-m", "reflink=1", abbild}, &ausgabe) != 0) {
            grund = "mkfs.xfs cannot make the image: " + QString::fromLocal8Bit(ausgabe);
            return;
        }
        const QString platte = ordner + "/platte";
        QDir().mkpath(platte);
        if (Ausfuehren("mount", {"-o", "loop", abbild, platte}, &ausgabe) != 0) {
            grund = "no XFS image can be mounted here: " + QString::fromLocal8Bit(ausgabe);
            return;
        }
        pfad = platte;
    }
    ~XfsPlatte() {
        if (!pfad.isEmpty())
            ::umount2(QFile::encodeName(pfad).constData(), MNT_DETACH);
    }
    XfsPlatte(const XfsPlatte&) = delete;
    XfsPlatte& operator=(const XfsPlatte&) = delete;

    QString pfad; // empty when not mounted
    QString grund;
};
