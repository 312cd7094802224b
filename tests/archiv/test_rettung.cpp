// Damaged archives: the scan of local headers (kopfsuche.h) lists what a
// cut or damaged archive still holds, extraction writes exactly the whole
// entries, and hostile files keep the scan within its bounds.

#include "archivtest.h"
#include "support/skript.h"
#include "zip/komponente/format/namenskodierung.h"
#include "zip/komponente/lesen/kopfsuche.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/zipkomponente.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString Rettung(const QString& name) {
    return Fixture(QStringLiteral("rettung/") + name);
}

struct Gefunden {
    SuchErgebnis ergebnis;
    std::vector<ZentralEintrag> eintraege;
};

Gefunden Suchen(const QByteArray& d) {
    Gefunden g;
    g.ergebnis = LokaleKoepfeLesen(SpeicherQuelle(d),
                                   [&g](const ZentralEintrag& e) { g.eintraege.push_back(e); });
    return g;
}

// What must hold for whatever the scan delivers: every entry's header
// inside the file, the data of a whole one too, and the entries one after
// the other, none reaching into the next.
void Folgerichtig(const Gefunden& g, std::uint64_t groesse) {
    QCOMPARE(g.ergebnis.anzahl, std::uint64_t(g.eintraege.size()));
    std::uint64_t bisher = 0;
    for (const ZentralEintrag& e : g.eintraege) {
        QVERIFY(e.lokalerKopf >= bisher);
        QVERIFY(e.lokalerKopf + 30 + e.lokalerNamensLaenge <= groesse);
        if (!e.beschaedigt)
            QVERIFY(e.komprimiert <= groesse - e.lokalerKopf - 30 - e.lokalerNamensLaenge);
        bisher = e.lokalerKopf + 30 + e.komprimiert;
    }
}

// A local header as writers put it: name, method, flags, sizes, CRC.
QByteArray Kopf(const QByteArray& name, std::uint16_t methode, std::uint16_t flags,
                std::uint32_t crc, std::uint32_t komp, std::uint32_t unkomp,
                const QByteArray& extra = {}) {
    QByteArray k;
    const auto l16 = [&k](std::uint16_t v) { k.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto l32 = [&](std::uint32_t v) {
        l16(std::uint16_t(v & 0xFFFF));
        l16(std::uint16_t(v >> 16));
    };
    l32(0x04034b50);
    l16(20);
    l16(flags);
    l16(methode);
    l16(0x6826); // 13:04:12
    l16(0x5022); // 2020-01-02
    l32(crc);
    l32(komp);
    l32(unkomp);
    l16(std::uint16_t(name.size()));
    l16(std::uint16_t(extra.size()));
    return k + name + extra;
}

QByteArray Beschreibung(std::uint32_t crc, std::uint32_t komp, std::uint32_t unkomp) {
    QByteArray b("PK\x07\x08", 4);
    for (std::uint32_t v : {crc, komp, unkomp})
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

std::uint32_t Crc(const QByteArray& d) {
    return Crc32(reinterpret_cast<const unsigned char*>(d.constData()), std::size_t(d.size()));
}

QByteArray Gespeichert(const QByteArray& name, const QByteArray& inhalt) {
    return Kopf(name, 0, 0, Crc(inhalt), std::uint32_t(inhalt.size()),
                std::uint32_t(inhalt.size())) +
           inhalt;
}

// Bytes that hold thousands of false local headers and descriptors: each
// "PK\3\4" begins a header that looks right, with a descriptor signature
// behind it whose sizes do not fit.
QByteArray FalscheSignaturen(int anzahl) {
    QByteArray d;
    for (int i = 0; i < anzahl; ++i) {
        d += Kopf("f" + QByteArray::number(i), 0, 8, 0, 0, 0);
        d += QByteArray(7, 'x');
        d += Beschreibung(0x12345678, 99999, 99999);
    }
    return d;
}

struct Schaden {
    QString datei, original, art;
    qint64 anfang = 0, laenge = 0;
};

QList<Schaden> Schaeden() {
    QList<Schaden> liste;
    QFile f(Rettung(QStringLiteral("schaeden.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return liste;
    while (!f.atEnd()) {
        const QString zeile = QString::fromUtf8(f.readLine()).trimmed();
        if (zeile.isEmpty() || zeile.startsWith(u'#'))
            continue;
        const QStringList t = zeile.split(u' ');
        if (t.size() == 5)
            liste.append({t[0], t[1], t[2], t[3].toLongLong(), t[4].toLongLong()});
    }
    return liste;
}

// The files of a tree, without its folders.
QMap<QString, QByteArray> Dateien(const QMap<QString, QByteArray>& baum) {
    QMap<QString, QByteArray> dateien;
    for (auto [name, inhalt] : baum.asKeyValueRange())
        if (inhalt != "<Ordner>")
            dateien.insert(name, inhalt);
    return dateien;
}

// The files unzip extracts from `archiv` into `ziel`, with their contents.
QMap<QString, QByteArray> MitUnzip(const QString& archiv, const QString& ziel) {
    QDir().mkpath(ziel);
    Ausfuehren(QStringLiteral("unzip"),
               {QStringLiteral("-qq"), QStringLiteral("-o"), archiv, QStringLiteral("-d"), ziel});
    return Dateien(Baum(ziel));
}

// What the peers give from a whole archive: unzip's files, and for the
// methods unzip does not read (LZMA) 7-Zip's.
QMap<QString, QByteArray> Vorbild(const QString& archiv, const QString& ziel) {
    QMap<QString, QByteArray> dateien = MitUnzip(archiv, ziel + QStringLiteral("/unzip"));
    Ausfuehren(QStringLiteral("7zz"),
               {QStringLiteral("x"), QStringLiteral("-bd"), QStringLiteral("-y"),
                QStringLiteral("-o") + ziel + QStringLiteral("/7zz"), archiv});
    for (auto [name, inhalt] : Dateien(Baum(ziel + QStringLiteral("/7zz"))).asKeyValueRange())
        if (!dateien.contains(name))
            dateien.insert(name, inhalt);
    return dateien;
}

} // namespace

class TestRettung : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void unsereArchive_data();
    void unsereArchive();
    void wieZipFF_data();
    void wieZipFF();
    void feindlich_data();
    void feindlich();
    void zufallsmutationen();
    void hinzufuegenAbgelehnt();
    void geaendertNeuGesucht();
};

void TestRettung::fixtures_data() {
    QTest::addColumn<QString>("datei");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("art");
    QTest::addColumn<qint64>("anfang");
    QTest::addColumn<qint64>("laenge");
    const QList<Schaden> liste = Schaeden();
    QVERIFY(liste.size() >= 20);
    for (const Schaden& s : liste)
        QTest::newRow(qPrintable(s.datei))
            << s.datei << s.original << s.art << s.anfang << s.laenge;
}

// Each damaged copy: every entry that lies wholly outside the damage is
// listed and comes out byte for byte as unzip gives it from the whole
// original; the entry that the cut or the zeroing hits is named and not
// left under its name; the entry cut by the file's end is listed as damaged.
void TestRettung::fixtures() {
    QFETCH(QString, datei);
    QFETCH(QString, original);
    QFETCH(QString, art);
    QFETCH(qint64, anfang);
    QFETCH(qint64, laenge);
    QTemporaryDir tmp;
    const QString pfad = Rettung(datei);

    // Where each entry of the whole original lies: from its local header
    // to the next one (or the directory).
    std::vector<ZentralEintrag> ganz;
    const VerzeichnisErgebnis v = ZentralverzeichnisLesen(
        Rettung(original), [&ganz](const ZentralEintrag& e) { ganz.push_back(e); });
    QVERIFY(v.ok());
    std::sort(ganz.begin(), ganz.end(), [](const ZentralEintrag& a, const ZentralEintrag& b) {
        return a.lokalerKopf < b.lokalerKopf;
    });
    // Whole: before the damage, or behind a zeroed stretch; hit: the
    // damage lies inside it; lost: cut away with the file's end.
    QSet<QString> heil, getroffen, verloren;
    for (std::size_t i = 0; i < ganz.size(); ++i) {
        const std::uint64_t von = ganz[i].lokalerKopf;
        const std::uint64_t bis =
            i + 1 < ganz.size() ? ganz[i + 1].lokalerKopf : v.verzeichnisAnfang;
        if (ganz[i].name.endsWith(u'/'))
            continue;
        if (bis <= std::uint64_t(anfang) || (laenge > 0 && von >= std::uint64_t(anfang + laenge)))
            heil.insert(ganz[i].name);
        else if (laenge == 0 && von >= std::uint64_t(anfang))
            verloren.insert(ganz[i].name);
        else
            getroffen.insert(ganz[i].name);
    }
    QVERIFY(!heil.isEmpty());

    SkriptFragen fragen;
    ZipKomponente zip;
    QList<ZipDateiInformation> liste;
    connect(&zip, &ZipKomponente::ZipFileInformation,
            [&liste](const ZipDateiInformation& i) { liste.append(i); });
    QVERIFY(!zip.ZipReadDirectory(pfad));
    liste.clear();
    const qint64 anzahl = zip.EintraegeSuchen(pfad);
    QVERIFY(anzahl > 0);
    zip.GefundeneNehmen(pfad);
    QVERIFY(zip.Gerettet(pfad));
    QVERIFY(zip.ZipReadDirectory(pfad));
    QCOMPARE(qint64(liste.size()), anzahl);
    QCOMPARE(zip.ZipFileCount(), anzahl);
    QSet<QString> gelistet, alsBeschaedigt;
    for (const ZipDateiInformation& i : liste) {
        gelistet.insert(i.Filename);
        if (i.Beschaedigt)
            alsBeschaedigt.insert(i.Filename);
    }
    for (const QString& name : heil)
        QVERIFY2(gelistet.contains(name), qPrintable(name));
    for (const QString& name : heil)
        QVERIFY2(!alsBeschaedigt.contains(name), qPrintable(name));
    // A cut inside an entry's data leaves its header: it is listed, marked.
    if (art == QLatin1String("letzter") || art == QLatin1String("mitte")) {
        QCOMPARE(getroffen.size(), qsizetype(1));
        QVERIFY2(alsBeschaedigt.contains(*getroffen.begin()), qPrintable(*getroffen.begin()));
    }

    const QString ziel = tmp.filePath(QStringLiteral("ziel"));
    const bool alles = zip.ZipExtract(pfad, QStringLiteral("*.*"), ziel, QString());
    const QMap<QString, QByteArray> erwartet =
        Vorbild(Rettung(original), tmp.filePath(QStringLiteral("vorbild")));
    const QMap<QString, QByteArray> bekommen = Dateien(Baum(ziel));
    for (const QString& name : heil) {
        QVERIFY2(erwartet.contains(name), qPrintable(name));
        QVERIFY2(bekommen.value(name) == erwartet.value(name), qPrintable(name));
    }
    const QByteArray meldungen = MeldungsTexte(fragen);
    for (const QString& name : verloren)
        QVERIFY2(!bekommen.contains(name), qPrintable(name));
    for (const QString& name : getroffen) {
        QVERIFY2(!bekommen.contains(name), qPrintable(name));
        if (gelistet.contains(name))
            QVERIFY2(meldungen.contains(name.toUtf8()), meldungen.constData());
    }
    QCOMPARE(alles, getroffen.isEmpty());
    QVERIFY(TempReste(ziel).isEmpty());
}

void TestRettung::unsereArchive_data() {
    QTest::addColumn<QString>("art");
    QTest::newRow("im Verzeichnis") << "verzeichnis";
    QTest::newRow("im letzten Eintrag") << "letzter";
    QTest::newRow("in einem mittleren Eintrag") << "mitte";
}

// Archives this component writes, cut at the same places: the entries in
// front of the cut come out as they went in, the cut one is named.
void TestRettung::unsereArchive() {
    QFETCH(QString, art);
    QTemporaryDir tmp;
    const QString quelle = tmp.filePath(QStringLiteral("quelle"));
    QMap<QString, QByteArray> dateien;
    for (int i = 0; i < 5; ++i) {
        QByteArray inhalt;
        for (int z = 0; z < 300; ++z)
            inhalt += "Datei " + QByteArray::number(i) + ", Zeile " + QByteArray::number(z) + "\n";
        dateien.insert(QStringLiteral("d%1/t%1.txt").arg(i), inhalt);
        Schreiben(quelle + QStringLiteral("/d%1/t%1.txt").arg(i), inhalt);
    }
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(zip.ZipCompress(quelle, QStringLiteral("*.*"), tmp.path(), QStringLiteral("ganz.zip"),
                            QStringLiteral("-r")));
    const QString ganz = tmp.filePath(QStringLiteral("ganz.zip"));
    std::vector<ZentralEintrag> eintraege;
    const VerzeichnisErgebnis v =
        ZentralverzeichnisLesen(ganz, [&eintraege](const ZentralEintrag& e) {
            if (!e.name.endsWith(u'/'))
                eintraege.push_back(e);
        });
    QVERIFY(v.ok());
    QCOMPARE(eintraege.size(), std::size_t(5));
    std::sort(eintraege.begin(), eintraege.end(),
              [](const ZentralEintrag& a, const ZentralEintrag& b) {
                  return a.lokalerKopf < b.lokalerKopf;
              });
    const ZentralEintrag& getroffen = eintraege[art == QLatin1String("mitte") ? 2 : 4];
    const std::uint64_t schnitt = art == QLatin1String("verzeichnis")
                                      ? v.verzeichnisAnfang + v.verzeichnisGroesse / 2
                                      : getroffen.lokalerKopf + 30 + getroffen.lokalerNamensLaenge +
                                            getroffen.komprimiert / 2;
    const QString kaputt = tmp.filePath(QStringLiteral("kaputt.zip"));
    Schreiben(kaputt, Lesen(ganz).left(qsizetype(schnitt)));

    QVERIFY(!zip.ZipReadDirectory(kaputt));
    QVERIFY(zip.EintraegeSuchen(kaputt) > 0);
    zip.GefundeneNehmen(kaputt);
    const QString ziel = tmp.filePath(QStringLiteral("ziel"));
    const bool alles = zip.ZipExtract(kaputt, QStringLiteral("*.*"), ziel, QString());
    const QMap<QString, QByteArray> bekommen = Dateien(Baum(ziel));
    QMap<QString, QByteArray> erwartet;
    for (const ZentralEintrag& e : eintraege)
        if (e.lokalerKopf + 30 + e.lokalerNamensLaenge + e.komprimiert <= schnitt)
            erwartet.insert(e.name, dateien.value(e.name));
    QCOMPARE(bekommen, erwartet);
    QCOMPARE(alles, art == QLatin1String("verzeichnis"));
    if (!alles)
        QVERIFY(MeldungsTexte(fragen).contains(getroffen.name.toUtf8()));
}

void TestRettung::wieZipFF_data() {
    fixtures_data();
}

// Info-ZIP's repair (zip -FF) writes a new archive from what it finds;
// unzip then extracts what of it is whole. We rescue as many entries,
// byte for byte the same.
void TestRettung::wieZipFF() {
    QFETCH(QString, datei);
    QFETCH(QString, original);
    QTemporaryDir tmp;
    const QString kopie = tmp.filePath(QStringLiteral("kaputt.zip"));
    QVERIFY(QFile::copy(Rettung(datei), kopie));
    QProcess zipFF;
    zipFF.setProcessChannelMode(QProcess::MergedChannels);
    zipFF.start(QStringLiteral("zip"), {QStringLiteral("-FF"), kopie, QStringLiteral("--out"),
                                        tmp.filePath(QStringLiteral("repariert.zip"))});
    zipFF.write("y\ny\ny\n"); // "Is this a single-disk archive?"
    zipFF.closeWriteChannel();
    QVERIFY(zipFF.waitForFinished(60000));
    const QMap<QString, QByteArray> ganz =
        Vorbild(Rettung(original), tmp.filePath(QStringLiteral("ganz")));
    const auto richtig = [&ganz](const QMap<QString, QByteArray>& dateien) {
        int n = 0;
        for (auto [name, inhalt] : dateien.asKeyValueRange())
            if (ganz.value(name, "<fehlt>") == inhalt)
                ++n;
        return n;
    };
    const int vonZipFF = QFile::exists(tmp.filePath(QStringLiteral("repariert.zip")))
                             ? richtig(MitUnzip(tmp.filePath(QStringLiteral("repariert.zip")),
                                                tmp.filePath(QStringLiteral("zipff"))))
                             : 0;
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.ZipReadDirectory(kopie);
    QVERIFY(zip.EintraegeSuchen(kopie) > 0);
    zip.GefundeneNehmen(kopie);
    zip.ZipExtract(kopie, QStringLiteral("*.*"), tmp.filePath(QStringLiteral("wir")), QString());
    const QMap<QString, QByteArray> wir = Dateien(Baum(tmp.filePath(QStringLiteral("wir"))));
    const int vonUns = richtig(wir);
    // Nothing we write differs from the original's entry.
    for (auto [name, inhalt] : wir.asKeyValueRange())
        QVERIFY2(ganz.value(name) == inhalt, qPrintable(name));
    qInfo("%s: zip -FF + unzip %d, wir %d", qPrintable(datei), vonZipFF, vonUns);
    QVERIFY2(vonUns >= vonZipFF, qPrintable(QStringLiteral("%1 < %2").arg(vonUns).arg(vonZipFF)));
}

void TestRettung::feindlich_data() {
    QTest::addColumn<QByteArray>("daten");
    QTest::addColumn<QStringList>("ganz");        // entries delivered whole, in order
    QTest::addColumn<QStringList>("beschaedigt"); // entries delivered as damaged

    const QByteArray inhalt("Inhalt der zweiten Datei\n");
    const QByteArray zweite = Gespeichert("zwei.txt", inhalt);

    QTest::newRow("Größen hinter dem Ende")
        << (Gespeichert("eins.txt", "eins\n") +
            Kopf("riesig.bin", 0, 0, 0, 0xFFFFFF00, 0xFFFFFF00) + QByteArray(100, 'r'))
        << QStringList{"eins.txt"} << QStringList{"riesig.bin"};

    // Inside stored data of known size nothing is searched: the false
    // headers are jumped over with it.
    const QByteArray falsche = FalscheSignaturen(5000);
    QTest::newRow("falsche Signaturen in gespeicherten Daten")
        << (Gespeichert("voll.bin", falsche) + zweite) << QStringList{"voll.bin", "zwei.txt"}
        << QStringList{};

    // A stored entry with a data descriptor: its end is the first
    // descriptor whose CRC and sizes fit, past thousands that do not.
    QTest::newRow("falsche Signaturen, gespeichert mit Beschreibung")
        << (Kopf("strom.bin", 0, 8, 0, 0, 0) + falsche +
            Beschreibung(Crc(falsche), std::uint32_t(falsche.size()),
                         std::uint32_t(falsche.size())) +
            zweite)
        << QStringList{"strom.bin", "zwei.txt"} << QStringList{};

    // After damage the next header is searched: the false ones inside the
    // damaged stretch lead nowhere (their sizes never fit) and are skipped.
    QTest::newRow("falsche Signaturen im beschädigten Stück")
        << (Gespeichert("eins.txt", "eins\n") + QByteArray(40, '\0') + falsche + zweite)
        << QStringList{"eins.txt", "zwei.txt"} << QStringList{};

    // The first entry claims the second one's bytes: the scan follows the
    // sizes and never delivers two entries over the same bytes.
    QByteArray ueber = Kopf("gross.txt", 0, 0, Crc(zweite + "abc"),
                            std::uint32_t(zweite.size() + 3), std::uint32_t(zweite.size() + 3)) +
                       zweite + "abc" + Gespeichert("drei.txt", "drei\n");
    QTest::newRow("überlappende Einträge")
        << ueber << QStringList{"gross.txt", "drei.txt"} << QStringList{};

    // Random bytes with a few signatures: no entry whose header does not
    // hold up, and the scan ends.
    QByteArray zufall(1 << 20, '\0');
    QRandomGenerator z(5);
    z.fillRange(reinterpret_cast<quint32*>(zufall.data()), zufall.size() / 4);
    for (int i = 0; i < 50; ++i)
        zufall.replace(qsizetype(z.bounded(zufall.size() - 4)), 4, QByteArray("PK\x03\x04", 4));
    QTest::newRow("Zufall mit Signaturen") << zufall << QStringList{} << QStringList{};

    // A deflate entry with a descriptor whose stream breaks off: damaged,
    // and the entry behind it is found by searching.
    QTest::newRow("Deflate-Strom beschädigt")
        << (Kopf("kaputt.txt", 8, 8, 0, 0, 0) + QByteArray("\x07\xff\xff\xff\xff\x00\x00", 7) +
            QByteArray(30, 'q') + zweite)
        << QStringList{"zwei.txt"} << QStringList{"kaputt.txt"};
}

void TestRettung::feindlich() {
    QFETCH(QByteArray, daten);
    QFETCH(QStringList, ganz);
    QFETCH(QStringList, beschaedigt);
    const Gefunden g = Suchen(daten);
    Folgerichtig(g, std::uint64_t(daten.size()));
    // Each case stays far inside the bound on the work: a scan that went
    // quadratic would run into it and say so.
    QVERIFY(g.ergebnis.vollstaendig);
    QStringList heil, kaputt;
    for (const ZentralEintrag& e : g.eintraege)
        (e.beschaedigt ? kaputt : heil).append(e.name);
    QCOMPARE(heil, ganz);
    QCOMPARE(kaputt, beschaedigt);
}

// Random damage to every whole and damaged fixture: the scan stays inside
// its buffers (ASan watches), delivers consistent entries and ends.
void TestRettung::zufallsmutationen() {
    QRandomGenerator zufall(1606);
    const QStringList fixtures =
        QDir(Rettung(QString())).entryList({QStringLiteral("*.zip")}, QDir::Files);
    QVERIFY(fixtures.size() >= 20);
    for (const QString& f : fixtures) {
        const QByteArray original = Lesen(Rettung(f));
        for (int runde = 0; runde < 300; ++runde) {
            QByteArray d = original;
            if (runde % 2 == 0) {
                for (int k = 0; k < 1 + int(zufall.bounded(8)); ++k)
                    d[qsizetype(zufall.bounded(quint32(d.size())))] = char(zufall.bounded(256));
            } else {
                d.truncate(qsizetype(zufall.bounded(quint32(d.size()))));
            }
            Folgerichtig(Suchen(d), std::uint64_t(d.size()));
        }
    }
}

// Nothing is written into an archive read from found entries: adding is
// refused with a message that says to extract first, and the file stays
// as it was.
void TestRettung::hinzufuegenAbgelehnt() {
    QTemporaryDir tmp;
    const QString archiv = tmp.filePath(QStringLiteral("Post.zip"));
    QVERIFY(QFile::copy(Rettung(QStringLiteral("infozip_letzter.zip")), archiv));
    const QByteArray vorher = Lesen(archiv);
    Schreiben(tmp.filePath(QStringLiteral("neu/neu.txt")), "neu\n");
    SkriptFragen fragen;
    ZipKomponente zip;
    QVERIFY(!zip.ZipReadDirectory(archiv));
    QVERIFY(zip.EintraegeSuchen(archiv) > 0);
    // Found but not taken: the archive is not yet one read from them.
    QVERIFY(!zip.Gerettet(archiv));
    zip.GefundeneNehmen(archiv);
    QVERIFY(!zip.ZipCompress(tmp.filePath(QStringLiteral("neu")), QStringLiteral("*.*"), tmp.path(),
                             QStringLiteral("Post.zip"), QString()));
    QVERIFY(!zip.ZipCompressPfade({tmp.filePath(QStringLiteral("neu/neu.txt"))}, tmp.path(),
                                  QStringLiteral("Post.zip")));
    QCOMPARE(Lesen(archiv), vorher);
    const QList<GestellteFrage> m = Meldungen(fragen);
    QCOMPARE(m.size(), 2);
    QVERIFY(m[0].text.contains(QStringLiteral("„Post.zip“ ist beschädigt")));
    QVERIFY(m[0].text.contains(QStringLiteral("Entpacken Sie zuerst")));
    // Forgotten, the archive is damaged again as any other, and whole
    // archives are added to as before.
    zip.GerettetVergessen();
    QVERIFY(!zip.Gerettet(archiv));
    QVERIFY(zip.ZipCompress(tmp.filePath(QStringLiteral("neu")), QStringLiteral("*.*"), tmp.path(),
                            QStringLiteral("Anders.zip"), QString()));
}

// The found entries belong to the file they were found in: once another
// file is at that path, it is read as what it is, and extraction never
// works from offsets of the file before. Taking its own found entries
// gives them.
void TestRettung::geaendertNeuGesucht() {
    QTemporaryDir tmp;
    const QString archiv = tmp.filePath(QStringLiteral("a.zip"));
    QVERIFY(QFile::copy(Rettung(QStringLiteral("python_mitte.zip")), archiv));
    SkriptFragen fragen;
    ZipKomponente zip;
    zip.autoFortschritt = false;
    QList<ZipDateiInformation> liste;
    connect(&zip, &ZipKomponente::ZipFileInformation,
            [&liste](const ZipDateiInformation& i) { liste.append(i); });
    zip.ZipReadDirectory(archiv);
    const qint64 vorher = zip.EintraegeSuchen(archiv);
    zip.GefundeneNehmen(archiv);
    QVERIFY(zip.Gerettet(archiv));
    // Another cut archive in its place, with more entries.
    QFile::remove(archiv);
    QVERIFY(QFile::copy(Rettung(QStringLiteral("python_verzeichnis.zip")), archiv));
    QFile(archiv).setFileTime(QDateTime::currentDateTime().addSecs(60),
                              QFileDevice::FileModificationTime);
    QVERIFY(!zip.Gerettet(archiv));
    liste.clear();
    QVERIFY(!zip.ZipReadDirectory(archiv)); // its directory is cut off
    QVERIFY(liste.isEmpty());
    const QString vorzeitig = tmp.filePath(QStringLiteral("vorzeitig"));
    QVERIFY(!zip.ZipExtract(archiv, QStringLiteral("*.*"), vorzeitig, QString()));
    QVERIFY(Baum(vorzeitig).isEmpty());

    QVERIFY(zip.EintraegeSuchen(archiv) > vorher);
    zip.GefundeneNehmen(archiv);
    QVERIFY(zip.ZipReadDirectory(archiv));
    QVERIFY(qint64(liste.size()) > vorher);
    const QString ziel = tmp.filePath(QStringLiteral("ziel"));
    QVERIFY(zip.ZipExtract(archiv, QStringLiteral("*.*"), ziel, QString()));
    QCOMPARE(Dateien(Baum(ziel)), Vorbild(Rettung(QStringLiteral("python.zip")),
                                          tmp.filePath(QStringLiteral("vorbild"))));
}

QTEST_GUILESS_MAIN(TestRettung)
#include "test_rettung.moc"
