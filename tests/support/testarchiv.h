#pragma once

// Archives made at test time with libzip (any name, Unix modes and links
// included), and the contents of a folder in the same form for comparing.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>

#include <sys/stat.h>
#include <zip.h>

struct TestEintrag {
    QString name;
    QByteArray daten; // a link's target for S_IFLNK
    quint32 modus = S_IFREG | 0644;
};

inline bool ArchivSchreiben(const QString& pfad, const QList<TestEintrag>& eintraege) {
    int fehler = 0;
    zip_t* za = zip_open(QFile::encodeName(pfad).constData(), ZIP_CREATE | ZIP_TRUNCATE, &fehler);
    if (!za)
        return false;
    for (const TestEintrag& e : eintraege) {
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index;
        if (S_ISDIR(e.modus)) {
            index = zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* quelle =
                zip_source_buffer(za, e.daten.constData(), zip_uint64_t(e.daten.size()), 0);
            index = quelle ? zip_file_add(za, name.constData(), quelle, ZIP_FL_ENC_UTF_8) : -1;
            if (quelle && index < 0)
                zip_source_free(quelle);
        }
        if (index < 0 || zip_file_set_external_attributes(za, zip_uint64_t(index), 0,
                                                          ZIP_OPSYS_UNIX, e.modus << 16) != 0) {
            zip_discard(za);
            return false;
        }
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        return false;
    }
    return true;
}

// Relative path → content: a file's bytes, "<ordner>" for a folder,
// "-> target" for a link. Links are listed, never followed.
inline QMap<QString, QByteArray> Baum(const QString& ordner) {
    QMap<QString, QByteArray> baum;
    QDirIterator it(ordner, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const qsizetype laenge = ordner.size() + (ordner.endsWith(u'/') ? 0 : 1);
    while (it.hasNext()) {
        const QString pfad = it.next();
        const QFileInfo info(pfad);
        const QString relativ = pfad.mid(laenge);
        if (info.isSymLink()) {
            baum.insert(relativ, "-> " + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            baum.insert(relativ, "<ordner>");
        } else {
            QFile datei(pfad);
            baum.insert(relativ, datei.open(QIODevice::ReadOnly) ? datei.readAll()
                                                                 : QByteArray("<unlesbar>"));
        }
    }
    return baum;
}

// What Baum() gives for an archive of plain files and folders extracted
// completely (folders named by the files' paths included).
inline QMap<QString, QByteArray> Erwartet(const QList<TestEintrag>& eintraege) {
    QMap<QString, QByteArray> baum;
    for (const TestEintrag& e : eintraege) {
        QString name = e.name;
        if (name.endsWith(u'/'))
            name.chop(1);
        const QStringList teile = name.split(u'/');
        for (qsizetype i = 1; i < teile.size(); ++i)
            baum.insert(teile.mid(0, i).join(u'/'), "<ordner>");
        baum.insert(name, S_ISDIR(e.modus) ? QByteArray("<ordner>") : e.daten);
    }
    return baum;
}
