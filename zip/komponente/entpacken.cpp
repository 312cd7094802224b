#include "entpacken.h"

#include "common/fragen.h"
#include "eintragspfad.h"
#include "sicherschreiben.h"
#include "verzeichnislesen.h"
#include "zipfehler.h"

#include <zip.h>

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::size_t Puffergroesse = 256 * 1024;
constexpr std::uint64_t LokalerKopfMindestens = 30;
// Deflate cannot expand data by more than about 1032:1; a declared size
// beyond that cannot come from the stored data.
constexpr std::uint64_t DeflateHoechstfaktor = 1032;
constexpr std::size_t LinkHoechstlaenge = 4096;

QString MethodenName(std::int32_t methode) {
    switch (methode) {
    case 9: return QStringLiteral("Deflate64");
    case 12: return QStringLiteral("BZIP2");
    case 14: return QStringLiteral("LZMA");
    case 93: return QStringLiteral("Zstandard");
    case 95: return QStringLiteral("XZ");
    case 96: return QStringLiteral("JPEG");
    case 97: return QStringLiteral("WavPack");
    case 98: return QStringLiteral("PPMd");
    default: return QStringLiteral("Nr. %1").arg(methode);
    }
}

struct ZipSchliessen {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct DateiSchliessen {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipZeiger = std::unique_ptr<zip_t, ZipSchliessen>;
using DateiZeiger = std::unique_ptr<zip_file_t, DateiSchliessen>;

enum class Antwort { Ersetzen, Behalten };

class Lauf {
public:
    Lauf(const QString& archiv, Rahmen& rahmen) : archiv_(archiv), rahmen_(rahmen) {}
    bool Ausfuehren(const QString& angabe, const QString& ziel);

private:
    void Eintrag(std::size_t index, std::uint64_t& erledigt, std::uint64_t gesamt);
    std::optional<Antwort> Ueberschreiben(const QString& name);
    DateiZeiger Oeffnen(std::size_t index, const QString& name, bool verschluesselt);
    bool DatenSchreiben(zip_file_t* f, NeueDatei& datei, std::uint64_t groesse, const QString& name,
                        std::uint64_t& erledigt, std::uint64_t gesamt, bool crcOhneWert);
    std::optional<QByteArray> LinkLesen(zip_file_t* f, std::uint64_t groesse, const QString& name);

    QString archiv_;
    Rahmen& rahmen_;
    ZipZeiger za_;
    ZielOrdner ziel_;
    std::vector<ZentralEintrag> eintraege_;
    std::vector<bool> ueberlappt_;
    std::uint64_t dateigroesse_ = 0;
    Probleme probleme_;
    QStringList ohneKennwort_;
    std::optional<bool> alle_; // true: replace all, false: keep all
    std::optional<QString> kennwort_;
    bool kennwortAbgebrochen_ = false;
    bool stopp_ = false;
};

std::optional<Antwort> Lauf::Ueberschreiben(const QString& name) {
    if (alle_)
        return *alle_ ? Antwort::Ersetzen : Antwort::Behalten;
    const Meldung frage{
        QStringLiteral("Die Datei „%1“ ist schon vorhanden.\n\nSoll sie ersetzt werden?").arg(name),
        Programmtitel,
        MeldungsSymbol::Frage,
        {QStringLiteral("&Ersetzen"), QStringLiteral("&Behalten"), QStringLiteral("&Alle ersetzen"),
         QStringLiteral("A&lle behalten")},
        1,
        1};
    switch (Fragen::Aktuell().Zeigen(frage)) {
    case 0: return Antwort::Ersetzen;
    case 2: alle_ = true; return Antwort::Ersetzen;
    case 3: alle_ = false; return Antwort::Behalten;
    default: return Antwort::Behalten;
    }
}

DateiZeiger Lauf::Oeffnen(std::size_t index, const QString& name, bool verschluesselt) {
    if (!verschluesselt) {
        DateiZeiger f(zip_fopen_index(za_.get(), index, 0));
        if (!f)
            probleme_.Hinzu(name, ZipFehler::AusArchiv(za_.get()).Grund());
        return f;
    }
    if (kennwortAbgebrochen_) {
        ohneKennwort_.append(name);
        return nullptr;
    }
    bool falsch = false;
    for (;;) {
        if (!kennwort_ || falsch) {
            const QString aufforderung =
                falsch ? QStringLiteral("Das Kennwort war falsch.\nKennwort für „%1“:").arg(name)
                       : QStringLiteral("Kennwort für „%1“:").arg(name);
            kennwort_ = Fragen::Aktuell().Eingabe(aufforderung, QStringLiteral("Kennwort"), QString(), true);
            if (!kennwort_) {
                kennwortAbgebrochen_ = true;
                ohneKennwort_.append(name);
                return nullptr;
            }
        }
        const QByteArray kw = kennwort_->toUtf8();
        zip_error_clear(za_.get());
        DateiZeiger f(zip_fopen_index_encrypted(za_.get(), index, 0, kw.constData()));
        if (f)
            return f;
        const ZipFehler fehler = ZipFehler::AusArchiv(za_.get());
        if (fehler.code != ZIP_ER_WRONGPASSWD && fehler.code != ZIP_ER_NOPASSWD) {
            probleme_.Hinzu(name, fehler.Grund());
            return nullptr;
        }
        falsch = true;
    }
}

bool Lauf::DatenSchreiben(zip_file_t* f, NeueDatei& datei, std::uint64_t groesse, const QString& name,
                          std::uint64_t& erledigt, std::uint64_t gesamt, bool crcOhneWert) {
    std::vector<char> puffer(Puffergroesse);
    std::uint64_t geschrieben = 0;
    QString grund;
    for (;;) {
        if (rahmen_.abgebrochen()) {
            stopp_ = true;
            return false;
        }
        // Never ask for more than the declared size; once it is reached, one
        // more byte is asked for: libzip checks the CRC at the end of the
        // data, and a stream that gives more than declared is refused.
        const std::uint64_t rest = groesse - geschrieben;
        const std::size_t wunsch = rest == 0 ? 1 : std::size_t(std::min<std::uint64_t>(rest, puffer.size()));
        const zip_int64_t k = zip_fread(f, puffer.data(), wunsch);
        if (k < 0) {
            const ZipFehler fehler = ZipFehler::AusDatei(f);
            if (crcOhneWert && fehler.code == ZIP_ER_CRC && geschrieben == groesse)
                return true;
            probleme_.Hinzu(name, fehler.Grund());
            return false;
        }
        if (k == 0) {
            if (geschrieben < groesse) {
                probleme_.Hinzu(name, QStringLiteral("Die Daten enden vor der angegebenen Größe "
                                                     "(das Archiv ist beschädigt)."));
                return false;
            }
            return true;
        }
        if (rest == 0) {
            probleme_.Hinzu(name, QStringLiteral("Der Eintrag liefert mehr Daten als angegeben "
                                                 "(beschädigt oder manipuliert); abgebrochen."));
            return false;
        }
        if (!datei.Schreiben(puffer.data(), std::size_t(k), &grund)) {
            probleme_.Hinzu(name, grund);
            return false;
        }
        geschrieben += std::uint64_t(k);
        erledigt += std::uint64_t(k);
        if (rahmen_.fortschritt)
            rahmen_.fortschritt(qint64(erledigt), qint64(gesamt), name);
    }
}

std::optional<QByteArray> Lauf::LinkLesen(zip_file_t* f, std::uint64_t groesse, const QString& name) {
    if (groesse == 0 || groesse > LinkHoechstlaenge) {
        probleme_.Hinzu(name, QStringLiteral("Das Ziel der Verknüpfung ist leer oder zu lang."));
        return std::nullopt;
    }
    QByteArray ziel(qsizetype(groesse) + 1, Qt::Uninitialized);
    qsizetype gelesen = 0;
    for (;;) {
        const zip_int64_t k = zip_fread(f, ziel.data() + gelesen, zip_uint64_t(ziel.size() - gelesen));
        if (k < 0) {
            probleme_.Hinzu(name, ZipFehler::AusDatei(f).Grund());
            return std::nullopt;
        }
        if (k == 0)
            break;
        gelesen += qsizetype(k);
        if (gelesen > qsizetype(groesse)) {
            probleme_.Hinzu(name, QStringLiteral("Der Eintrag liefert mehr Daten als angegeben."));
            return std::nullopt;
        }
    }
    if (gelesen != qsizetype(groesse)) {
        probleme_.Hinzu(name, QStringLiteral("Die Daten enden vor der angegebenen Größe."));
        return std::nullopt;
    }
    ziel.truncate(gelesen);
    return ziel;
}

void Lauf::Eintrag(std::size_t index, std::uint64_t& erledigt, std::uint64_t gesamt) {
    const ZentralEintrag& e = eintraege_[index];
    const QString& name = e.name;
    const EintragsPfad pfad = PfadFuerEintrag(name);
    if (!pfad.gueltig()) {
        probleme_.Hinzu(name, QStringLiteral("nicht entpackt. ") + pfad.fehler);
        return;
    }
    if (ueberlappt_[index]) {
        probleme_.Hinzu(name, QStringLiteral("Die Daten überlappen sich mit einem anderen Eintrag "
                                             "(ZIP-Bombe?); nicht entpackt."));
        return;
    }
    const std::uint32_t modus = e.unixModus();
    const bool istLink = S_ISLNK(modus);
    const bool istOrdner = pfad.ordner || (!istLink && S_ISDIR(modus));
    QString grund;

    if (istOrdner) {
        if (ziel_.Ordner(pfad.teile, pfad.teile.size(), &grund) < 0) {
            probleme_.Hinzu(name, grund);
            return;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(za_.get(), index, 0, &st);
        ziel_.OrdnerVormerken(pfad.teile, modus & 07777,
                              (st.valid & ZIP_STAT_MTIME) ? st.mtime : std::time_t(0));
        return;
    }

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_.get(), index, 0, &st) != 0) {
        probleme_.Hinzu(name, ZipFehler::AusArchiv(za_.get()).Grund());
        return;
    }
    if (!zip_compression_method_supported(st.comp_method, 0)) {
        probleme_.Hinzu(name, QStringLiteral("Die Komprimierungsmethode %1 wird nicht unterstützt.")
                                  .arg(MethodenName(st.comp_method)));
        return;
    }
    if (st.encryption_method != ZIP_EM_NONE && !zip_encryption_method_supported(st.encryption_method, 0)) {
        probleme_.Hinzu(name, QStringLiteral("Die Verschlüsselungsmethode wird nicht unterstützt."));
        return;
    }
    if (e.lokalerKopf + LokalerKopfMindestens + e.komprimiert > dateigroesse_) {
        probleme_.Hinzu(name, QStringLiteral("Die Daten reichen über das Ende der Archivdatei hinaus "
                                             "(abgeschnitten oder beschädigt)."));
        return;
    }
    const bool verschluesselt = st.encryption_method != ZIP_EM_NONE;
    if ((st.comp_method == ZIP_CM_STORE && !verschluesselt && st.size != st.comp_size) ||
        (st.comp_method == ZIP_CM_DEFLATE && st.size / DeflateHoechstfaktor > st.comp_size + 64)) {
        probleme_.Hinzu(name, QStringLiteral("Die angegebene Größe (%1 Bytes) kann aus den gespeicherten "
                                             "Daten nicht entstehen; nicht entpackt.")
                                  .arg(st.size));
        return;
    }

    const int ordner = ziel_.Ordner(pfad.teile, pfad.teile.size() - 1, &grund);
    if (ordner < 0) {
        probleme_.Hinzu(name, grund);
        return;
    }
    const QString letzter = pfad.teile.last();
    switch (ziel_.Vorhanden(ordner, letzter)) {
    case ZielOrdner::Art::Fehlt:
        break;
    case ZielOrdner::Art::OrdnerArt:
        probleme_.Hinzu(name, SystemGrund(EISDIR));
        return;
    default:
        if (Ueberschreiben(pfad.relativ()) != Antwort::Ersetzen)
            return;
    }

    DateiZeiger f = Oeffnen(index, name, verschluesselt);
    if (!f)
        return;
    const std::time_t zeit = (st.valid & ZIP_STAT_MTIME) ? st.mtime : std::time_t(0);

    if (istLink) {
        const auto linkZiel = LinkLesen(f.get(), st.size, name);
        if (!linkZiel)
            return;
        if (!LinkBleibtInnen(pfad.teile, QString::fromUtf8(*linkZiel))) {
            probleme_.Hinzu(name, QStringLiteral("Die Verknüpfung zeigt aus dem Zielordner hinaus (%1); "
                                                 "nicht angelegt.")
                                      .arg(QString::fromUtf8(*linkZiel)));
            return;
        }
        if (!LinkAnlegen(ordner, letzter, *linkZiel, &grund))
            probleme_.Hinzu(name, grund);
        return;
    }

    NeueDatei datei;
    if (!datei.Anlegen(ordner, &grund)) {
        probleme_.Hinzu(name, grund);
        return;
    }
    // WinZip AES "AE-2" entries carry no CRC (the field is 0; an HMAC
    // protects the data). libzip 1.7 still compares the CRC for AE-2 entries
    // of 20 bytes and more and reports a CRC error once all data was read;
    // that one error is not a fault of the entry.
    const bool aes = st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192 ||
                     st.encryption_method == ZIP_EM_AES_256;
    const bool crcOhneWert = aes && e.crc == 0 && st.size >= 20;
    if (!DatenSchreiben(f.get(), datei, st.size, name, erledigt, gesamt, crcOhneWert))
        return; // `datei` removes its temporary file
    // Read and write bits as stored; never setuid, setgid or sticky.
    const std::uint32_t rechte = (modus & 0777) ? (modus & 0777) : 0644;
    if (!datei.Abschliessen(letzter, rechte, zeit, &grund))
        probleme_.Hinzu(name, grund);
}

bool Lauf::Ausfuehren(const QString& angabe, const QString& ziel) {
    dateigroesse_ = std::uint64_t(QFileInfo(archiv_).size());
    const VerzeichnisErgebnis gelesen =
        ZentralverzeichnisLesen(archiv_, [this](const ZentralEintrag& e) { eintraege_.push_back(e); });
    int fehlercode = 0;
    if (gelesen.ok())
        za_.reset(zip_open(QFile::encodeName(archiv_).constData(), ZIP_RDONLY, &fehlercode));
    if (!gelesen.ok() || !za_ || zip_get_num_entries(za_.get(), 0) != zip_int64_t(eintraege_.size())) {
        probleme_.Allgemein(QStringLiteral("Das Archiv kann nicht gelesen werden. %1")
                                .arg(fehlercode ? ZipFehler::AusCode(fehlercode).Grund()
                                                : QStringLiteral("Das Inhaltsverzeichnis ist beschädigt.")));
        probleme_.Melden(QStringLiteral("Aus „%1“ wurde nichts entpackt.").arg(archiv_));
        return false;
    }

    std::vector<std::size_t> auswahl;
    const bool alle = angabe == QLatin1String("*.*");
    for (std::size_t i = 0; i < eintraege_.size(); ++i)
        if (alle || eintraege_[i].name == angabe)
            auswahl.push_back(i);
    if (auswahl.empty()) {
        probleme_.Hinzu(angabe, QStringLiteral("Kein Eintrag dieses Namens im Archiv."));
        probleme_.Melden(QStringLiteral("Aus „%1“ wurde nichts entpackt.").arg(archiv_));
        return false;
    }

    // Entries whose data ranges overlap (several entries reading the same
    // bytes, the trick of non-recursive zip bombs) are refused. A record
    // covers at least its 30-byte local header and its compressed data.
    ueberlappt_.assign(eintraege_.size(), false);
    std::vector<std::size_t> nachLage(eintraege_.size());
    for (std::size_t i = 0; i < nachLage.size(); ++i)
        nachLage[i] = i;
    std::sort(nachLage.begin(), nachLage.end(), [this](std::size_t a, std::size_t b) {
        return eintraege_[a].lokalerKopf < eintraege_[b].lokalerKopf;
    });
    std::uint64_t weitestesEnde = 0;
    std::size_t weitester = 0;
    for (std::size_t k = 0; k < nachLage.size(); ++k) {
        const ZentralEintrag& e = eintraege_[nachLage[k]];
        if (k > 0 && e.lokalerKopf < weitestesEnde) {
            ueberlappt_[nachLage[k]] = true;
            ueberlappt_[weitester] = true;
        }
        const std::uint64_t ende = e.lokalerKopf + LokalerKopfMindestens + e.komprimiert;
        if (k == 0 || ende > weitestesEnde) {
            weitestesEnde = ende;
            weitester = nachLage[k];
        }
    }

    QString grund;
    if (!ziel_.Oeffnen(ziel, &grund)) {
        probleme_.Allgemein(grund);
        probleme_.Melden(QStringLiteral("Aus „%1“ wurde nichts entpackt.").arg(archiv_));
        return false;
    }
    std::uint64_t gesamt = 0, erledigt = 0;
    for (std::size_t i : auswahl)
        gesamt += eintraege_[i].unkomprimiert;
    for (std::size_t i : auswahl) {
        if (stopp_ || rahmen_.abgebrochen()) {
            stopp_ = true;
            break;
        }
        Eintrag(i, erledigt, gesamt);
    }
    ziel_.OrdnerAbschliessen();

    if (!ohneKennwort_.isEmpty())
        probleme_.Allgemein(QStringLiteral("Ohne Kennwort nicht entpackt: %1").arg(ohneKennwort_.join(QStringLiteral(", "))));
    probleme_.Melden(QStringLiteral("Beim Entpacken aus „%1“ sind nicht alle Einträge geschrieben worden:")
                         .arg(archiv_));
    return probleme_.leer() && !stopp_;
}

} // namespace

bool Entpacken(const QString& archiv, const QString& angabe, const QString& ziel, Rahmen& rahmen) {
    Lauf lauf(archiv, rahmen);
    return lauf.Ausfuehren(angabe, ziel);
}
