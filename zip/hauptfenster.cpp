/*
 * Builds the body shared by the windowed and the full-screen main window from two tables:
 * Menuetabelle for the menu bar, with per-presentation names and texts, and Kontexttabelle for the
 * list's context menu. Every action of both menus is kept in menuepunkte_ under its object name,
 * which is how enabling, check marks and Menuepunkt find it. The inner area places strip, list and
 * status bar. User actions, close and drag events are not handled here; they leave as signals.
 */
#include "hauptfenster.h"

#include "common/twips.h"
#include "eintragliste.h"
#include "steuerelemente.h"
#include "symbolleiste.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

namespace {

// One row of the menu bar. Rows with the same menue go into one menu in table order, and a row
// with no text1 is a separator.
struct Punkt {
    const char* menue; // nullptr: a separator in the menu of the last item
    const char* name1; // in the windowed presentation (nullptr: it lacks the item)
    const char* name2; // in the full-screen one (nullptr: it lacks the item)
    const char* text1;
    const char* text2; // nullptr: the same as in the windowed one
    const char* taste;
    bool frei;
    bool haken; // carries a check mark
};

// Menus appear in the menu bar in the order of their first row. A row with no name for a
// presentation is left out of that window's menu.
const Punkt Menuetabelle[] = {
    {"&Archiv", "archiv_neu", "archiv_neu", "&Neu...", "&Neu", "Ctrl+N", true, false},
    {"&Archiv", "archiv_öffnen", "archiv_öffnen", "Ö&ffnen...", nullptr, "Ctrl+O", true, false},
    {"&Archiv", "archiv_schließen", nullptr, "&Schließen", nullptr, "", false, false},
    {"&Archiv", nullptr, nullptr, nullptr, nullptr, nullptr, true, false},
    {"&Archiv", "archiv_dateienentpacken", "archiv_entpacken", "&Dateien entpacken...",
     "Dateien &entpacken...", "", false, false},
    {"&Archiv", "archiv_dateienhinzufügen", "archiv_hinzufügen", "Dateien &hinzufügen...", nullptr,
     "", false, false},
    {"&Archiv", nullptr, nullptr, nullptr, nullptr, nullptr, true, false},
    {"&Archiv", "archiv_temporär", "archiv_temporär", "&Temporär entpacken", nullptr, "", false,
     false},
    {"&Archiv", nullptr, nullptr, nullptr, nullptr, nullptr, true, false},
    {"&Archiv", "datei_beenden", "archiv_beenden", "&Beenden", nullptr, "", true, false},
    {"A&nsicht", "ansicht_große", "ansicht_große", "&Große Symbole", nullptr, "", true, true},
    {"A&nsicht", "ansicht_klein", "ansicht_kleine", "&Kleine Symbole", nullptr, "", true, true},
    {"A&nsicht", "ansicht_liste", "ansicht_liste", "&Liste", nullptr, "", true, true},
    {"A&nsicht", "ansicht_details", "ansicht_details", "&Details", nullptr, "", true, true},
    {"A&nsicht", nullptr, nullptr, nullptr, nullptr, nullptr, true, false},
    {"A&nsicht", "ansicht_gruppeauswählen", nullptr, "Gruppe aus&wählen", nullptr, "", true, false},
    {"A&nsicht", "ansicht_gruppeabwählen", nullptr, "Gruppe a&bwählen", nullptr, "", true, false},
    {"A&nsicht", "ansicht_allesauswählen", nullptr, "&Alles auswählen", nullptr, "Ctrl+A", true,
     false},
    {"A&nsicht", "-1", nullptr, nullptr, nullptr, nullptr, true, false}, // windowed only
    {"A&nsicht", "ansicht_ganzerbildschirm", "ansicht_ganzerbildschirm", "&Ganzer Bildschirm",
     nullptr, "Ctrl+G", true, true},
    {"&Optionen", "optionen_dateibetrachten", "optionen_dateibetrachten", "&Datei betrachten",
     nullptr, "", true, false},
    {"&Optionen", nullptr, nullptr, nullptr, nullptr, nullptr, true, false},
    {"&Optionen", "optionen_einstellungen", "optionen_einstellungen", "&Einstellungen...", nullptr,
     "", true, false},
    {"&?", "hilfe_hilfe", "hilfe_hilfe", "&Hilfe", nullptr, "F1", true, false},
    {"&?", nullptr, nullptr, nullptr, nullptr, nullptr, true, false},
    {"&?", "hilfe_info", "hilfe_info", "&Info...", nullptr, "", true, false},
};

const QHash<QString, QString> MenueNamen = {{"&Archiv", "menue_archiv"},
                                            {"A&nsicht", "menue_ansicht"},
                                            {"&Optionen", "menue_optionen"},
                                            {"&?", "menue_hilfe"}};

// Items of the full-screen window that run the windowed one's command of
// another name.
const QHash<QString, QString> Form2Befehle = {{"archiv_entpacken", "archiv_dateienentpacken"},
                                              {"archiv_hinzufügen", "archiv_dateienhinzufügen"},
                                              {"archiv_beenden", "datei_beenden"},
                                              {"ansicht_kleine", "ansicht_klein"}};

// The command behind each toolbar button Symb(i).
const char* const Knopfbefehle[6] = {
    "archiv_öffnen",           "archiv_dateienhinzufügen", "archiv_neu",
    "archiv_dateienentpacken", "optionen_dateibetrachten", "hilfe_hilfe"};

// The list's context menu: the extract commands of the menu bar at its top,
// then the commands that change or test the archive. Each item runs the
// command of its own name; an empty command is a separator.
struct Kontextpunkt {
    const char* name;
    const char* text;
    const char* befehl;
    const char* taste;
};

// Only kontext_kennwort starts enabled. The extract rows follow the menu bar when the menu opens,
// and the other three follow ArchivOffen.
const Kontextpunkt Kontexttabelle[] = {
    {"kontext_entpacken", "&Dateien entpacken...", "archiv_dateienentpacken", ""},
    {"kontext_temporär", "&Temporär entpacken", "archiv_temporär", ""},
    {nullptr, nullptr, nullptr, nullptr},
    {"kontext_löschen", "&Löschen", "archiv_löschen", "Del"},
    {"kontext_umbenennen", "&Umbenennen", "archiv_umbenennen", "F2"},
    {nullptr, nullptr, nullptr, nullptr},
    {"kontext_prüfen", "Archiv &prüfen", "archiv_prüfen", ""},
    {nullptr, nullptr, nullptr, nullptr},
    {"kontext_kennwort", "&Kennwort festlegen...", "archiv_kennwort", ""},
};

// The inner area lays out the strip at the top and the status bar at the
// bottom, and the list between them by the rule of ListeAnordnen whenever its
// size changes: the window manager maximises a window, or the user resizes
// it, at any time.
class Innenbereich : public QWidget {
public:
    // fenster_ is the window that owns this area; its constructor sets oben and unten once the
    // strip and the status bar exist.
    explicit Innenbereich(Hauptfenster* fenster) : QWidget(fenster), fenster_(fenster) {}
    QWidget* oben = nullptr;
    QWidget* unten = nullptr;

protected:
    // The strip keeps its own height at the top and the status bar takes the bottom Px(255);
    // ListeAnordnen gives the list the height between them.
    void resizeEvent(QResizeEvent*) override {
        if (oben)
            oben->setGeometry(0, 0, width(), oben->height());
        if (unten)
            unten->setGeometry(0, height() - Px(255), width(), Px(255));
        // The area can be resized before the constructor has made the list, for instance when it
        // becomes the central widget, so the list is laid out only once it exists.
        if (fenster_->ListView1())
            ListeAnordnen(*fenster_);
    }

private:
    Hauptfenster* fenster_;
};

} // namespace

// Maps a view item's name to its mode. Both spellings of the small-icons item give 1, because the
// windowed menu names it ansicht_klein and the full-screen one ansicht_kleine. Any other name
// gives -1, as archiv_neu does.
int AnsichtVon(const QString& menuepunkt) {
    static const QHash<QString, int> ansichten = {{"ansicht_große", 0},
                                                  {"ansicht_klein", 1},
                                                  {"ansicht_kleine", 1},
                                                  {"ansicht_liste", 2},
                                                  {"ansicht_details", 3}};
    return ansichten.value(menuepunkt, -1);
}

// Names not in Form2Befehle run as themselves: archiv_hinzufügen becomes archiv_dateienhinzufügen,
// while archiv_öffnen stays as it is.
QString Hauptfenster::BefehlFuer(const QString& menuepunkt) {
    return Form2Befehle.value(menuepunkt, menuepunkt);
}

Hauptfenster::Hauptfenster(bool vollbild, EintragModell& eintraege)
    : vollbild_(vollbild), innen_(nullptr), picture1_(nullptr), listView1_(nullptr),
      statusBar1_(nullptr), statustext_(nullptr) {
    setObjectName(vollbild ? QStringLiteral("Form2") : QStringLiteral("Form1"));
    // The menu bar is built before the context menu, whose aboutToShow reads the menu bar's
    // extract items by name.
    MenueAufbauen();

    auto* innen = new Innenbereich(this);
    innen_ = innen;
    setCentralWidget(innen_);
    picture1_ = new Symbolleiste(innen_);
    listView1_ = new EintragListe(&eintraege, innen_);
    statusBar1_ = new QStatusBar(innen_);
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1_->setSizeGripEnabled(!vollbild);
    statustext_ = new QLabel(statusBar1_);
    statustext_->setObjectName(QStringLiteral("Panel1"));
    statusBar1_->addWidget(statustext_, 1);
    innen->oben = picture1_;
    innen->unten = statusBar1_;
    // The list starts below the strip, at 405 in the units Tw converts to; ListeAnordnen subtracts
    // the same 405 and the status bar's 255.
    listView1_->move(0, Px(405));
    LeisteVerbinden();
    KontextAufbauen();
    setAcceptDrops(true);
    connect(listView1_, &EintragListe::Doppelklick, this,
            [this] { emit BefehlVerlangt(QStringLiteral("ListView1_DblClick")); });
}

// Each drag event is ignored before the signal, so the window takes nothing unless a receiver
// accepts it. The event exists only during this call, so receivers must answer before they return.
void Hauptfenster::dragEnterEvent(QDragEnterEvent* ereignis) {
    ereignis->ignore();
    emit AblageVerlangt(ereignis, false);
}

void Hauptfenster::dragMoveEvent(QDragMoveEvent* ereignis) {
    ereignis->ignore();
    emit AblageVerlangt(ereignis, false);
}

void Hauptfenster::dropEvent(QDropEvent* ereignis) {
    ereignis->ignore();
    emit AblageVerlangt(ereignis, true);
}

// The close is ignored, so the frame never closes itself here; ending the program is left to the
// receivers of SchliessenVerlangt.
void Hauptfenster::closeEvent(QCloseEvent* ereignis) {
    ereignis->ignore();
    emit SchliessenVerlangt();
}

void Hauptfenster::MenueAufbauen() {
    QHash<QString, QMenu*> menues;
    for (const Punkt& p : Menuetabelle) {
        // The reference into the hash inserts a null entry for a new caption, so each menu is
        // created exactly once, at its first row.
        QMenu*& menue = menues[QString::fromUtf8(p.menue)];
        if (!menue) {
            menue = menuBar()->addMenu(QString::fromUtf8(p.menue));
            menue->setObjectName(MenueNamen.value(QString::fromUtf8(p.menue)));
        }
        if (!p.text1) {
            // A separator; "-1" marks one that only the windowed menu has.
            if (!(vollbild_ && p.name1 && QByteArray(p.name1) == "-1"))
                menue->addSeparator();
            continue;
        }
        // A row lacking the name for this presentation is skipped; archiv_schließen has no name2,
        // so the full-screen Archiv menu has no Schließen.
        const char* name = vollbild_ ? p.name2 : p.name1;
        if (!name)
            continue;
        // text2 replaces text1 only in the full-screen menu: archiv_neu reads "&Neu" there and
        // "&Neu..." in the windowed one.
        const QString text = QString::fromUtf8(vollbild_ && p.text2 ? p.text2 : p.text1);
        QAction* punkt = menue->addAction(text);
        const QString objektname = QString::fromUtf8(name);
        punkt->setObjectName(objektname);
        punkt->setEnabled(p.frei);
        if (p.taste && *p.taste)
            punkt->setShortcut(QKeySequence(QString::fromLatin1(p.taste)));
        if (p.haken) {
            punkt->setCheckable(true);
            // At start, Details is the checked view in both windows, and Ganzer Bildschirm is
            // checked only in the full-screen one.
            const bool anfangs =
                objektname == QLatin1String("ansicht_details") ||
                (vollbild_ && objektname == QLatin1String("ansicht_ganzerbildschirm"));
            punkt->setChecked(anfangs);
        }
        connect(punkt, &QAction::triggered, this, [this, objektname] { Gewaehlt(objektname); });
        menuepunkte_.insert(objektname, punkt);
    }
}

// Qt has already toggled a checkable item by the time triggered arrives. Setting the mark to
// vollbild_ undoes that toggle for Ganzer Bildschirm, and toggling again undoes it for the view
// items, whose marks AnsichtHaken sets. Every item still sends its command, translated by
// BefehlFuer.
void Hauptfenster::Gewaehlt(const QString& name) {
    // Check marks change only through the view step; the presentation's mark
    // tells which window is showing and never changes.
    if (name == QLatin1String("ansicht_ganzerbildschirm"))
        menuepunkte_.value(name)->setChecked(vollbild_);
    else if (AnsichtVon(name) >= 0)
        menuepunkte_.value(name)->setChecked(!menuepunkte_.value(name)->isChecked());
    emit BefehlVerlangt(BefehlFuer(name));
}

void Hauptfenster::LeisteVerbinden() {
    // Hovering over button i clears every frame and raises that one.
    connect(picture1_, &Symbolleiste::Bewegt, this, [this](int i) {
        RahmenLoeschen(*picture1_);
        RahmenErhaben(*picture1_, i);
    });
    // A press shows the sunken frame, runs NachrichtenVerarbeiten and clears the frame, then asks
    // for the command Knopfbefehle[i]; i must lie in 0 to 5.
    connect(picture1_, &Symbolleiste::Gedrueckt, this, [this](int i) {
        RahmenVertieft(*picture1_, i);
        NachrichtenVerarbeiten();
        RahmenLoeschen(*picture1_);
        emit BefehlVerlangt(QString::fromUtf8(Knopfbefehle[i]));
    });
    if (vollbild_)
        connect(picture1_, &Symbolleiste::Losgelassen, this,
                [this] { RahmenLoeschen(*picture1_); });
}

void Hauptfenster::KontextAufbauen() {
    kontext_ = new QMenu(this);
    kontext_->setObjectName(QStringLiteral("kontextmenue"));
    for (const Kontextpunkt& p : Kontexttabelle) {
        if (!p.name) {
            kontext_->addSeparator();
            continue;
        }
        QAction* punkt = kontext_->addAction(QString::fromUtf8(p.text));
        const QString name = QString::fromUtf8(p.name);
        const QString befehl = QString::fromUtf8(p.befehl);
        punkt->setObjectName(name);
        // The password is chosen before adding, also for a new archive.
        punkt->setEnabled(name == QLatin1String("kontext_kennwort"));
        // The menu shows the key and takes it while open; on the list the
        // list itself passes the key on (below).
        if (*p.taste) {
            punkt->setShortcut(QKeySequence(QString::fromLatin1(p.taste)));
            punkt->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // Context items send their befehl directly, not through Gewaehlt or BefehlFuer, so they
        // carry no check marks.
        connect(punkt, &QAction::triggered, this, [this, befehl] { emit BefehlVerlangt(befehl); });
        menuepunkte_.insert(name, punkt);
    }
    // The extract items follow the menu bar's.
    connect(kontext_, &QMenu::aboutToShow, this, [this] {
        // Each time the menu opens, its extract items copy the enabled state of the menu bar's
        // items. That is archiv_entpacken in full-screen and archiv_dateienentpacken in windowed;
        // archiv_temporär has the same name in both.
        const QAction* entpacken =
            Menuepunkt(vollbild_ ? QStringLiteral("archiv_entpacken")
                                 : QStringLiteral("archiv_dateienentpacken"));
        const QAction* temporaer = Menuepunkt(QStringLiteral("archiv_temporär"));
        Menuepunkt(QStringLiteral("kontext_entpacken"))->setEnabled(entpacken->isEnabled());
        Menuepunkt(QStringLiteral("kontext_temporär"))->setEnabled(temporaer->isEnabled());
    });
    connect(listView1_, &EintragListe::KontextmenueVerlangt, kontext_,
            [this](const QPoint& ort) { kontext_->popup(ort); });
    // A disabled item does not run for its key either.
    connect(listView1_, &EintragListe::LoeschenVerlangt, this,
            [this] { Menuepunkt(QStringLiteral("kontext_löschen"))->trigger(); });
    connect(listView1_, &EintragListe::UmbenennenVerlangt, this,
            [this] { Menuepunkt(QStringLiteral("kontext_umbenennen"))->trigger(); });
}

void Hauptfenster::ArchivOffen(bool offen) {
    for (const char* name : {"kontext_löschen", "kontext_umbenennen", "kontext_prüfen"})
        Menuepunkt(QString::fromUtf8(name))->setEnabled(offen);
}

// Walks all items, context ones too, and skips those AnsichtVon rejects. For ansicht 2 only Liste
// ends up checked, and in the windowed menu Kleine Symbole is cleared through ansicht_klein.
void Hauptfenster::AnsichtHaken(int ansicht) {
    for (auto it = menuepunkte_.cbegin(); it != menuepunkte_.cend(); ++it) {
        const int a = AnsichtVon(it.key());
        if (a >= 0)
            it.value()->setChecked(a == ansicht);
    }
}

void Hauptfenster::ArchivBefehleFreigeben(bool frei) {
    // Each window has only some of these names, and the ones it lacks are skipped. The windowed
    // menu has the two archiv_dateien names, the full-screen one has archiv_entpacken and
    // archiv_hinzufügen, and both have archiv_temporär.
    for (const char* name : {"archiv_dateienentpacken", "archiv_dateienhinzufügen",
                             "archiv_entpacken", "archiv_hinzufügen", "archiv_temporär"})
        if (QAction* punkt = Menuepunkt(QString::fromUtf8(name)))
            punkt->setEnabled(frei);
    // Buttons 1 and 3 run archiv_dateienhinzufügen and archiv_dateienentpacken, by Knopfbefehle.
    picture1_->Symb(1)->setEnabled(frei);
    picture1_->Symb(3)->setEnabled(frei);
}

bool Hauptfenster::ArchivBefehleFrei() const {
    // Button 1 stands for the whole group, because ArchivBefehleFreigeben sets it together with
    // the rest.
    return picture1_->Symb(1)->isEnabled();
}

void ListeAnordnen(Hauptfenster& fenster) {
    const QWidget* innen = fenster.Innenflaeche();
    EintragListe* liste = fenster.ListView1();
    liste->resize(innen->width(), liste->height());
    // The height in Tw units, less the strip's 405 and the status bar's 255: an area of 3000 gives
    // 2340, while one of 500 gives -160 and the old height is kept.
    const int hoehe = Tw(innen->height()) - 405 - 255;
    if (hoehe >= 0)
        liste->resize(liste->width(), Px(hoehe));
}

void DialogPlatzieren(QWidget& dialog, const QWidget& hauptfenster) {
    const QScreen* schirm = QGuiApplication::primaryScreen();
    const QRect flaeche = schirm ? schirm->geometry() : QRect(0, 0, 1024, 768);
    const int breite = Tw(flaeche.width());
    const int hoehe = Tw(flaeche.height());
    const int links = Tw(hauptfenster.x());
    const int oben = Tw(hauptfenster.y());
    // A main window in the right half puts the dialog at 40% of the width, otherwise 240 to the
    // right of the window. With width 15360, a left edge of 9000 gives 6144 and one of 1000 gives
    // 1240. The same rule, with 1200, holds for y.
    const int x = links > breite / 2 ? int(0.4 * breite) : links + 240;
    const int y = oben > hoehe / 2 ? int(0.4 * hoehe) : oben + 1200;
    dialog.move(Px(x), Px(y));
}
