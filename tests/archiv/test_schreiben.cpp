// The archive writer: replacing an entry keeps every other one byte for
// byte (only the directory's offsets follow the moved entries), kept
// entries can be renamed or left out, zip64 fields and end records appear
// where sizes, offsets or counts need them, and a write that fails leaves
// the old archive as it was.

#include "archivtest.h"
#include "support/skript.h"
#include "zip/komponente/format/kleinendian.h"
#include "zip/komponente/lesen/lokalerkopf.h"
#include "zip/komponente/lesen/verzeichnislesen.h"
#include "zip/komponente/schreiben/archivschreiber.h"
#include "zip/komponente/schreiben/saetze.h"
#include "zip/komponente/zipkomponente.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint64 GiB = quint64(1) << 30;

QByteArray Zufallsdaten(qsizetype n, quint32 saat) {
    QByteArray d(n, Qt::Uninitialized);
    QRandomGenerator zufall(saat);
    zufall.fillRange(reinterpret_cast<quint32*>(d.data()), n / 4);
    return d;
}

// One entry of an archive on disk: its directory record with the offset
// blanked, and its local bytes from the header to the end of its data.
struct Roh {
    QByteArray zentral;
    QByteArray lokal;
    quint64 kopf = 0;
};

struct Zerlegt {
    QStringList namen; // in directory order
    QMap<QString, Roh> eintraege;
    VerzeichnisErgebnis vz;
};

Zerlegt Zerlegen(const QString& pfad) {
    Zerlegt z;
    const QByteArray a = Lesen(pfad);
    const auto* d = reinterpret_cast<const unsigned char*>(a.constData());
    std::uint64_t satz = 0;
    std::uint64_t anfang = 0;
    std::vector<ZentralEintrag> alle;
    z.vz = ZentralverzeichnisLesen(SpeicherQuelle(a),
                                   [&](const ZentralEintrag& e) { alle.push_back(e); });
    anfang = z.vz.verzeichnisAnfang;
    for (const ZentralEintrag& e : alle) {
        Roh r;
        r.zentral = a.mid(qsizetype(anfang + satz), qsizetype(e.satzLaenge));
        r.zentral.replace(42, 4, "OFFS");
        r.kopf = e.lokalerKopf;
        const quint64 daten =
            e.lokalerKopf + 30 + L16(d + e.lokalerKopf + 26) + L16(d + e.lokalerKopf + 28);
        r.lokal = a.mid(qsizetype(e.lokalerKopf), qsizetype(daten + e.komprimiert - e.lokalerKopf));
        z.namen.append(e.name);
        z.eintraege.insert(e.name, r);
        satz += e.satzLaenge;
    }
    return z;
}

void Pruefen(const QString& archiv) {
    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("unzip", {"-tq", archiv}, &ausgabe) == 0, ausgabe.constData());
    QVERIFY2(Ausfuehren("7zz", {"t", archiv}, &ausgabe) == 0, ausgabe.constData());
}

// A folder "alt" of files: text, bytes that do not compress, an empty file.
void AlteDateien(const QString& ordner) {
    for (int i = 0; i < 6; ++i)
        Schreiben(ordner + QStringLiteral("/alt/d%1.txt").arg(i),
                  QByteArray("alte Zeile ").repeated(200 + 70 * i));
    Schreiben(ordner + "/alt/roh.bin", Zufallsdaten(40'000, 7));
    Schreiben(ordner + "/alt/leer", QByteArray());
}

// An archive of AlteDateien made by another writer.
bool Machen(const QString& macher, const QString& ordner, const QString& archiv) {
    if (macher == "zip")
        return Ausfuehren("zip", {"-r", "-q", archiv, "alt"}, nullptr, ordner) == 0;
    if (macher == "zip-") // streamed: data descriptors behind the data
        return Ausfuehren("sh", {"-c", "zip -r -q - alt > '" + archiv + "'"}, nullptr, ordner) == 0;
    const QString skript =
        QStringLiteral("import zipfile,os,sys\n"
                       "with zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                       "  z.comment = b'ein Kommentar'\n"
                       "  for i,n in enumerate(sorted(os.listdir('alt'))):\n"
                       "    z.write('alt/'+n, compress_type=zipfile.ZIP_DEFLATED "
                       "if i%2 else zipfile.ZIP_STORED)\n");
    return Ausfuehren("python3", {"-c", skript, archiv}, nullptr, ordner) == 0;
}

struct stat Status(const QString& pfad) {
    struct stat st {};
    ::lstat(QFile::encodeName(pfad).constData(), &st);
    return st;
}

} // namespace

class TestSchreiben : public QObject {
    Q_OBJECT

private slots:
    void ersetzenBehaeltDieAnderen_data();
    void ersetzenBehaeltDieAnderen();
    void umbenennenUndWeglassen();
    void vieleEintraege();
    void zip64Saetze();
    void satzVerlegen_data();
    void satzVerlegen();
    void ersetzenBeiVollemDatentraeger_data();
    void ersetzenBeiVollemDatentraeger();
};

// The entry whose bytes come first is replaced, so that every other entry
// moves: their local bytes and records stay as they were but for the
// offset, the directory keeps its order with the new entry in the old
// one's place, and the comment stays.
void TestSchreiben::ersetzenBehaeltDieAnderen_data() {
    QTest::addColumn<QString>("macher");
    QTest::newRow("Info-ZIP") << "zip";
    QTest::newRow("Info-ZIP gestreamt") << "zip-";
    QTest::newRow("Python zipfile") << "python";
}

void TestSchreiben::ersetzenBehaeltDieAnderen() {
    QFETCH(QString, macher);
    QTemporaryDir tmp;
    const QString archiv = tmp.filePath("a.zip");
    AlteDateien(tmp.filePath("vorher"));
    QVERIFY(Machen(macher, tmp.filePath("vorher"), archiv));
    const Zerlegt alt = Zerlegen(archiv);
    QVERIFY(alt.vz.ok());
    QString erster;
    for (const QString& name : alt.namen)
        if (!name.endsWith(u'/') &&
            (erster.isEmpty() || alt.eintraege[name].kopf < alt.eintraege[erster].kopf))
            erster = name;
    QVERIFY(!erster.isEmpty());
    const QByteArray kommentar = Lesen(archiv).right(13);

    const QByteArray inhalt = QByteArray("ersetzt\n").repeated(3000);
    Schreiben(tmp.filePath("q/") + erster, inhalt);
    {
        SkriptFragen fragen;
        ZipKomponente zip;
        QVERIFY(zip.ZipCompress(tmp.filePath("q"), erster, tmp.path(), "a.zip", ""));
        QVERIFY2(Meldungen(fragen).isEmpty(), MeldungsTexte(fragen).constData());
    }
    const Zerlegt neu = Zerlegen(archiv);
    QCOMPARE(neu.namen, alt.namen);
    for (const QString& name : alt.namen) {
        if (name == erster)
            continue;
        QCOMPARE(neu.eintraege[name].zentral.toHex(' '), alt.eintraege[name].zentral.toHex(' '));
        QCOMPARE(neu.eintraege[name].lokal, alt.eintraege[name].lokal);
    }
    QVERIFY(neu.eintraege[erster].lokal != alt.eintraege[erster].lokal);
    if (macher == "python")
        QCOMPARE(Lesen(archiv).right(13), kommentar);
    Pruefen(archiv);
    QCOMPARE(Ausfuehren("unzip", {"-qq", archiv, "-d", tmp.filePath("aus")}), 0);
    QCOMPARE(Lesen(tmp.filePath("aus/") + erster), inhalt);
    auto vorher = Baum(tmp.filePath("vorher"));
    vorher[erster] = inhalt;
    QCOMPARE(Baum(tmp.filePath("aus")), vorher);
    QCOMPARE(TempReste(tmp.path()), QStringList{});
}

// Through the writer itself: of a streamed archive one entry is kept under
// a new name beyond ASCII, one is left out, the rest stay, a new file
// comes; then a plan without entries removes the archive.
void TestSchreiben::umbenennenUndWeglassen() {
    QTemporaryDir tmp;
    const QString archiv = tmp.filePath("a.zip");
    AlteDateien(tmp.filePath("vorher"));
    QVERIFY(Machen("zip-", tmp.filePath("vorher"), archiv));
    Schreiben(tmp.filePath("neu.txt"), "neu\n");
    const QByteArray umbenannt = QStringLiteral("umbenannt/Äpfel.txt").toUtf8();

    QStringList namen;
    Schreibplan plan;
    {
        AltesArchiv alt;
        QVERIFY(alt.Lesen(QFile::encodeName(archiv),
                          [&](const ZentralEintrag& e) { namen.append(e.name); })
                    .ok());
        QVERIFY(alt.Hindernis().isEmpty());
        for (qsizetype i = 0; i < namen.size(); ++i) {
            if (namen[i] == "alt/d1.txt")
                continue;
            plan.verzeichnis.push_back(
                {std::size_t(i), SIZE_MAX, namen[i] == "alt/d2.txt" ? umbenannt : QByteArray()});
        }
        plan.neue.push_back({QStringLiteral("neu.txt"),
                             tmp.filePath("neu.txt"),
                             Status(tmp.filePath("neu.txt")),
                             {}});
        plan.verzeichnis.push_back({SIZE_MAX, 0, {}});
        plan.alt = &alt;
        Rahmen rahmen;
        int fehler = 0;
        QCOMPARE(ArchivSchreiben(QFile::encodeName(archiv), plan, rahmen, &fehler),
                 Geschrieben::Erledigt);
    }
    QStringList soll = namen;
    soll.removeAll("alt/d1.txt");
    soll[soll.indexOf("alt/d2.txt")] = QString::fromUtf8(umbenannt);
    soll.append("neu.txt");
    const Zerlegt neu = Zerlegen(archiv);
    QCOMPARE(neu.namen, soll);
    const QByteArray satz = neu.eintraege[QString::fromUtf8(umbenannt)].zentral;
    QVERIFY(L16(reinterpret_cast<const uchar*>(satz.constData()) + 8) & (1u << 11));
    Pruefen(archiv);
    QCOMPARE(Ausfuehren("unzip", {"-qq", archiv, "-d", tmp.filePath("aus")}), 0);
    auto erwartet = Baum(tmp.filePath("vorher"));
    erwartet.remove("alt/d1.txt");
    erwartet.insert("umbenannt", "<Ordner>");
    erwartet.insert(QString::fromUtf8(umbenannt), erwartet.take("alt/d2.txt"));
    erwartet.insert("neu.txt", "neu\n");
    QCOMPARE(Baum(tmp.filePath("aus")), erwartet);

    AltesArchiv alt;
    QVERIFY(alt.Lesen(QFile::encodeName(archiv), [](const ZentralEintrag&) {}).ok());
    Schreibplan leer;
    leer.alt = &alt;
    Rahmen rahmen;
    int fehler = 0;
    QCOMPARE(ArchivSchreiben(QFile::encodeName(archiv), leer, rahmen, &fehler),
             Geschrieben::Erledigt);
    QVERIFY(!QFileInfo::exists(archiv));
    QCOMPARE(TempReste(tmp.path()), QStringList{});
}

// 70,000 entries need the zip64 end records; an add to such an archive
// copies its directory and writes them again.
void TestSchreiben::vieleEintraege() {
    QTemporaryDir tmp;
    const QString archiv = tmp.filePath("viele.zip");
    const struct stat ordner = Status(tmp.path());
    constexpr int Anzahl = 70'000;
    Schreibplan plan;
    for (int i = 0; i < Anzahl; ++i) {
        plan.neue.push_back(
            {QStringLiteral("o%1/").arg(i, 5, 10, QLatin1Char('0')), {}, ordner, {}});
        plan.verzeichnis.push_back({SIZE_MAX, std::size_t(i), {}});
    }
    Rahmen rahmen;
    int fehler = 0;
    QCOMPARE(ArchivSchreiben(QFile::encodeName(archiv), plan, rahmen, &fehler),
             Geschrieben::Erledigt);
    std::uint64_t gelesen = 0;
    VerzeichnisErgebnis vz =
        ZentralverzeichnisLesen(archiv, [&](const ZentralEintrag&) { ++gelesen; });
    QVERIFY(vz.ok() && vz.zip64);
    QCOMPARE(gelesen, std::uint64_t(Anzahl));

    Schreiben(tmp.filePath("q/dazu.txt"), "dazu\n");
    {
        SkriptFragen fragen;
        ZipKomponente zip;
        QVERIFY(zip.ZipCompress(tmp.filePath("q"), "dazu.txt", tmp.path(), "viele.zip", ""));
    }
    gelesen = 0;
    vz = ZentralverzeichnisLesen(archiv, [&](const ZentralEintrag&) { ++gelesen; });
    QVERIFY(vz.ok() && vz.zip64);
    QCOMPARE(gelesen, std::uint64_t(Anzahl + 1));
    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("unzip", {"-p", archiv, "dazu.txt"}, &ausgabe) == 0, ausgabe.constData());
    QCOMPARE(ausgabe, QByteArray("dazu\n"));
    Pruefen(archiv);
}

// Records of an entry of 5 GiB whose header lies beyond 4 GiB, in a sparse
// file: the directory gives the 64-bit sizes and offset, the local header
// puts the data where the directory says it ends, and unzip lists it.
void TestSchreiben::zip64Saetze() {
    QTemporaryDir tmp;
    const QString pfad = tmp.filePath("gross.zip");
    NeuerSatz klein;
    klein.name = "klein.txt";
    klein.modus = S_IFREG | 0644;
    klein.zeit = 1'600'000'000;
    klein.groesse = klein.komprimiert = 5;
    klein.crc = 0x12345678;
    NeuerSatz gross = klein;
    gross.name = "gross.bin";
    gross.groesse = gross.komprimiert = 5 * GiB;
    gross.kopf = 4 * GiB + 100;
    gross.zip64Lokal = Zip64Lokal(gross.groesse);
    QVERIFY(gross.zip64Lokal && !Zip64Lokal(1 << 20));
    const std::string kopf = LokalerKopf(gross);
    const std::uint64_t anfang = gross.kopf + kopf.size() + gross.komprimiert;
    const std::string verzeichnis = ZentralSatz(klein) + ZentralSatz(gross);
    const std::string schluss = Schluss(2, anfang, verzeichnis.size(), "Kommentar");
    {
        const int fd = ::open(QFile::encodeName(pfad).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        const std::string k = LokalerKopf(klein) + "hallo";
        const std::string ende = verzeichnis + schluss;
        const bool ok =
            ::pwrite(fd, k.data(), k.size(), 0) == ssize_t(k.size()) &&
            ::pwrite(fd, kopf.data(), kopf.size(), off_t(gross.kopf)) == ssize_t(kopf.size()) &&
            ::pwrite(fd, ende.data(), ende.size(), off_t(anfang)) == ssize_t(ende.size());
        ::close(fd);
        QVERIFY(ok);
    }
    std::vector<ZentralEintrag> eintraege;
    const VerzeichnisErgebnis vz =
        ZentralverzeichnisLesen(pfad, [&](const ZentralEintrag& e) { eintraege.push_back(e); });
    QVERIFY(vz.ok() && vz.zip64);
    QCOMPARE(vz.verzeichnisAnfang, anfang);
    QCOMPARE(eintraege.size(), std::size_t(2));
    const ZentralEintrag& e = eintraege[1];
    QCOMPARE(e.name, QStringLiteral("gross.bin"));
    QCOMPARE(e.unkomprimiert, 5 * GiB);
    QCOMPARE(e.komprimiert, 5 * GiB);
    QCOMPARE(e.lokalerKopf, gross.kopf);
    QCOMPARE(e.versionBenoetigt, std::uint16_t(45));
    QCOMPARE(eintraege[0].lokalerKopf, std::uint64_t(0));
    QCOMPARE(eintraege[0].versionBenoetigt, std::uint16_t(10));
    const int fd = ::open(QFile::encodeName(pfad).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    DatenLage lage;
    QString grund;
    const bool lageOk =
        DatenLageLesen(fd, anfang + verzeichnis.size() + schluss.size(), anfang, e, lage, &grund);
    ::close(fd);
    QVERIFY2(lageOk, qPrintable(grund));
    QCOMPARE(lage.anfang + lage.laenge, anfang);
    QByteArray ausgabe;
    QVERIFY2(Ausfuehren("unzip", {"-l", pfad}, &ausgabe) == 0, ausgabe.constData());
    QVERIFY2(ausgabe.contains("5368709120") && ausgabe.contains("gross.bin"), ausgabe.constData());
    QVERIFY2(ausgabe.contains("Kommentar"), ausgabe.constData());
}

// A kept entry's record moved to another offset: in its offset field, or
// in its zip64 field (behind the sizes it holds there); a 32-bit record
// cannot take an offset beyond 4 GiB.
void TestSchreiben::satzVerlegen_data() {
    QTest::addColumn<quint64>("groesse");
    QTest::addColumn<quint64>("vorher");
    QTest::addColumn<quint64>("nachher");
    QTest::addColumn<bool>("geht");
    QTest::newRow("32 Bit") << quint64(100) << quint64(5000) << quint64(1000) << true;
    QTest::newRow("zip64 Offset") << quint64(100) << 6 * GiB << quint64(1000) << true;
    QTest::newRow("zip64 Größen und Offset") << 5 * GiB << 11 * GiB << 5 * GiB + 7 << true;
    QTest::newRow("32 Bit zu weit") << quint64(100) << quint64(5000) << 5 * GiB << false;
}

void TestSchreiben::satzVerlegen() {
    QFETCH(quint64, groesse);
    QFETCH(quint64, vorher);
    QFETCH(quint64, nachher);
    QFETCH(bool, geht);
    NeuerSatz n;
    n.name = "eintrag.bin";
    n.modus = S_IFREG | 0644;
    n.groesse = n.komprimiert = groesse;
    n.kopf = vorher;
    std::string satz = ZentralSatz(n);
    const std::string unveraendert = satz;
    QCOMPARE(SatzVerlegen(reinterpret_cast<unsigned char*>(satz.data()), satz.size(), nachher),
             geht);
    if (!geht)
        return;
    QCOMPARE(satz.size(), unveraendert.size());
    const std::string ende = Schluss(1, 0, satz.size(), {});
    const QByteArray archiv = QByteArray::fromStdString(satz + ende);
    std::vector<ZentralEintrag> eintraege;
    QVERIFY(ZentralverzeichnisLesen(SpeicherQuelle(archiv), [&](const ZentralEintrag& e) {
                eintraege.push_back(e);
            }).ok());
    QCOMPARE(eintraege.size(), std::size_t(1));
    QCOMPARE(eintraege[0].lokalerKopf, nachher);
    QCOMPARE(eintraege[0].unkomprimiert, groesse);
    QCOMPARE(eintraege[0].komprimiert, groesse);
}

// Replacing the first entry of an archive under a file size limit that
// stops the write while kept bytes are copied, while the new data is
// written and at the end records: each time the archive stays as it was
// and nothing is left beside it.
void TestSchreiben::ersetzenBeiVollemDatentraeger_data() {
    QTest::addColumn<int>("teil"); // of the size a successful write reaches, in percent
    QTest::newRow("alte Daten") << 10;
    QTest::newRow("neue Daten") << 80;
    QTest::newRow("Endsatz") << 100;
}

void TestSchreiben::ersetzenBeiVollemDatentraeger() {
    QFETCH(int, teil);
    QTemporaryDir tmp;
    Schreiben(tmp.filePath("alt/a.txt"), QByteArray("erste Fassung\n").repeated(100));
    Schreiben(tmp.filePath("alt/b.bin"), Zufallsdaten(600'000, 3));
    Schreiben(tmp.filePath("alt/c.txt"), QByteArray("bleibt\n").repeated(100));
    {
        SkriptFragen fragen;
        ZipKomponente zip;
        QVERIFY(zip.ZipCompress(tmp.filePath("alt"), "*.*", tmp.path(), "a.zip", ""));
    }
    const QByteArray vorher = Lesen(tmp.filePath("a.zip"));
    Schreiben(tmp.filePath("q/a.txt"), Zufallsdaten(300'000, 4));
    QVERIFY(QDir().mkpath(tmp.filePath("probe")));
    QVERIFY(QFile::copy(tmp.filePath("a.zip"), tmp.filePath("probe/a.zip")));
    QCOMPARE(Ausfuehren(Helfer(),
                        {"packen", tmp.filePath("q"), "a.txt", tmp.filePath("probe"), "a.zip"}),
             0);
    const qint64 ganz = QFileInfo(tmp.filePath("probe/a.zip")).size();
    QVERIFY(ganz > 850'000);
    const qint64 grenze = teil == 100 ? ganz - 10 : ganz * teil / 100;
    QByteArray ausgabe;
    QCOMPARE(Ausfuehren(Helfer(),
                        {"packen", tmp.filePath("q"), "a.txt", tmp.path(), "a.zip", "fsize",
                         QString::number(grenze)},
                        &ausgabe),
             1);
    QVERIFY2(ausgabe.contains("MELDUNG") && ausgabe.contains("nicht verändert"),
             ausgabe.constData());
    QCOMPARE(Lesen(tmp.filePath("a.zip")), vorher);
    QCOMPARE(QDir(tmp.path()).entryList({"a.zip*"}, QDir::Files | QDir::Hidden),
             QStringList{"a.zip"});
    QCOMPARE(TempReste(tmp.path()), QStringList{});
}

QTEST_GUILESS_MAIN(TestSchreiben)
#include "test_schreiben.moc"
