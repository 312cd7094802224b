#include "hinzufuegendialog.h"

#include "archivzustand.h"
#include "common/sanduhr.h"
#include "common/twips.h"
#include "einlesen.h"
#include "fenster.h"
#include "komponentenbindung.h"
#include "laufwerke.h"
#include "steuerelemente.h"
#include "zip/komponente/format/maske.h"

#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

const QString HinzufuegenDialog::Titel = QStringLiteral("Dateien hinzufügen");

namespace {

const QString Ordner = QStringLiteral("Ordner");
const QString Datei = QStringLiteral("Datei");

// The list's item data under this role names its picture's key.
constexpr int BildRolle = Qt::UserRole;

QLabel* Beschriftung(QWidget* eltern, const QString& name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, eltern);
    label->setObjectName(name);
    label->move(Px(x), Px(y));
    label->adjustSize();
    return label;
}

} // namespace

HinzufuegenDialog::HinzufuegenDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(Titel);

    ImageList1.insert(Ordner, style()->standardIcon(QStyle::SP_DirIcon));
    ImageList1.insert(Datei, style()->standardIcon(QStyle::SP_FileIcon));

    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(PxRect(120, 540, 6135, 2175));
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setUniformItemSizes(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Text1 = new QLineEdit(QStringLiteral("*.*"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(PxRect(1200, 2880, 3615, 315));

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(PxRect(960, 120, 2055, 315));

    Command1 = Knopf(this, QStringLiteral("Command1"), QStringLiteral("&Hinzufügen"),
                     PxRect(5040, 2880, 1095, 345));
    Command1->setDefault(true);
    Command4 = Knopf(this, QStringLiteral("Command4"), QStringLiteral("&Mit Unterverzeichnissen"),
                     PxRect(2880, 3330, 1935, 345));
    Command2 = Knopf(this, QStringLiteral("Command2"), QStringLiteral("&Fertig"),
                     PxRect(5040, 3330, 1095, 345));
    // Enter runs the button that has the focus; from the list or the mask
    // box it runs "&Hinzufügen" (Qt's auto-default buttons of a dialog).
    Label1 = Beschriftung(this, QStringLiteral("Label1"), QStringLiteral("Laufwerk:"), 120, 120);
    Label3 = Beschriftung(this, QStringLiteral("Label3"), QStringLiteral("Dateiname:"), 120, 2910);

    // The layout was drawn for a narrow 8-point font. In a wider font the
    // buttons grow to the left, keeping their right edges, and a field
    // gives way to the label in front of it.
    for (QPushButton* knopf : {Command1, Command2, Command4}) {
        const int noetig = knopf->sizeHint().width();
        if (noetig > knopf->width())
            knopf->setGeometry(knopf->geometry().adjusted(knopf->width() - noetig, 0, 0, 0));
    }
    for (auto [label, feld] : {std::pair<QLabel*, QWidget*>{Label1, Drive1}, {Label3, Text1}}) {
        const int frei = label->geometry().right() + Px(60);
        if (frei > feld->x())
            feld->setGeometry(feld->geometry().adjusted(frei - feld->x(), 0, 0, 0));
    }
    const int rechts = Command1->x() - Px(225);
    if (Text1->geometry().right() > rechts)
        Text1->setGeometry(Text1->geometry().adjusted(0, 0, rechts - Text1->geometry().right(), 0));

    setTabOrder(ListView1, Text1);
    setTabOrder(Text1, Drive1);
    setTabOrder(Drive1, Command1);
    setTabOrder(Command1, Command4);
    setTabOrder(Command4, Command2);
    // The list is first in the tab order and takes the focus when shown.
    ListView1->setFocus();

    setFixedSize(PxSize(6360, 3810));

    Text1->installEventFilter(this);
    ListView1->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &HinzufuegenDialog::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &HinzufuegenDialog::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &HinzufuegenDialog::Command2_Click);
    connect(ListView1, &QListWidget::itemDoubleClicked, this,
            &HinzufuegenDialog::ListView1_DblClick);

    Form_Load();
    connect(Drive1, &QComboBox::currentIndexChanged, this, &HinzufuegenDialog::Drive1_Change);
}

void HinzufuegenDialog::Form_Load() {
    Fokus = 0;
    LaufwerkeFuellen();
    Einlesen();
}

void HinzufuegenDialog::LaufwerkeFuellen() {
    for (const QString& wurzel : Laufwerke())
        Drive1->addItem(QDir::toNativeSeparators(wurzel), wurzel);
}

QString HinzufuegenDialog::Quellordner() {
    return QDir::toNativeSeparators(QDir::currentPath());
}

void HinzufuegenDialog::ListeUebertragen(const QString& bild) {
    QCollator sortierung{QLocale()};
    sortierung.setCaseSensitivity(Qt::CaseInsensitive);
    // Names equal but for case (possible here) keep a fixed order.
    std::sort(List1.begin(), List1.end(), [&](const QString& a, const QString& b) {
        const int vergleich = sortierung.compare(a, b);
        return vergleich != 0 ? vergleich < 0 : a < b;
    });
    const QIcon& icon = ImageList1[bild];
    for (const QString& name : std::as_const(List1)) {
        auto* eintrag = new QListWidgetItem(icon, name);
        eintrag->setData(BildRolle, bild);
        ListView1->addItem(eintrag);
    }
}

void HinzufuegenDialog::Einlesen() {
    ListView1->clear();
    List1.clear();

    // Folders: every name that can be entered. "." leaves the folder as it
    // is, ".." at the root too, so neither is listed there; a folder that
    // refuses entry is not listed at all. Hidden names are never listed.
    const QString hier = QDir::currentPath();
    const QStringList alle = QDir(hier).entryList(QDir::AllEntries | QDir::System, QDir::Unsorted);
    for (const QString& name : alle) {
        if (!QDir::setCurrent(name))
            continue;
        if (QDir::currentPath() != hier)
            List1.append(name);
        QDir::setCurrent(hier);
    }
    ListeUebertragen(Ordner);
    List1.clear();

    // Plain files that match the mask; an empty mask takes every file.
    const QString maske = Text1->text().isEmpty() ? QStringLiteral("*.*") : Text1->text();
    const QStringList dateien = QDir(hier).entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : dateien)
        if (PasstZuMaske(name, maske))
            List1.append(name);
    ListeUebertragen(Datei);
    List1.clear();

    // The drive list shows the volume that holds the folder listed.
    const int index = Drive1->findData(QStorageInfo(hier).rootPath());
    if (index >= 0 && index != Drive1->currentIndex()) {
        const QSignalBlocker still(Drive1);
        Drive1->setCurrentIndex(index);
    }
}

void HinzufuegenDialog::Drive1_Change() {
    // A volume that cannot be entered leaves the previous folder current.
    QDir::setCurrent(Drive1->currentData().toString());
    Einlesen();
}

bool HinzufuegenDialog::AktuellesBetreten() {
    const QListWidgetItem* eintrag = ListView1->currentItem();
    if (!eintrag)
        return false;
    const QString vorher = QDir::currentPath();
    return QDir::setCurrent(eintrag->text()) && QDir::currentPath() != vorher;
}

bool HinzufuegenDialog::LaeuftGerade() const {
    return !Command1->isEnabled();
}

void HinzufuegenDialog::Command1_Click() {
    if (LaeuftGerade())
        return;
    switch (Fokus) {
    case 1:
        // Enter in the mask box: list again with the mask, add nothing.
        Einlesen();
        return;
    case 2:
        if (AktuellesBetreten()) {
            Einlesen();
            return;
        }
        Hinzufuegen();
        return;
    default:
        return;
    }
}

void HinzufuegenDialog::ListView1_DblClick() {
    if (LaeuftGerade())
        return;
    if (AktuellesBetreten()) {
        Einlesen();
        return;
    }
    Hinzufuegen();
}

void HinzufuegenDialog::Hinzufuegen() {
    // What is added is fixed when the run starts: the run lets window
    // messages run after each entry, and they may change the folder shown.
    const QString quelle = Quellordner();
    // ".." stands for the folder above: selected with the rest (Ctrl+A), it
    // would pack the whole parent folder. It is never added.
    QStringList auswahl;
    for (int i = 0; i < ListView1->count(); ++i) {
        const QString name = ListView1->item(i)->text();
        if (ListView1->item(i)->isSelected() && name != QLatin1String(".."))
            auswahl.append(name);
    }

    // Every selected name in one run: one writing of the archive, one
    // progress window, and one stop request for all of them.
    QStringList pfade;
    pfade.reserve(auswahl.size());
    const QDir ordner(QDir::fromNativeSeparators(quelle));
    for (const QString& name : std::as_const(auswahl))
        pfade.append(ordner.filePath(name));
    QPointer<HinzufuegenDialog> selbst(this);
    {
        Sanduhr sanduhr;
        Command1->setEnabled(false);
        Command4->setEnabled(false);
        komponentenbindung().Zip1().ZipCompressPfade(pfade, ArchivVerzeichnis, ArchivDatei);
        if (!selbst)
            return;
        Command1->setEnabled(true);
        Command4->setEnabled(true);
    }
    Sanduhr sanduhr;
    ArchivEinlesen();
}

void HinzufuegenDialog::Command4_Click() {
    if (LaeuftGerade())
        return;
    QPointer<HinzufuegenDialog> selbst(this);
    {
        Sanduhr sanduhr;
        Command1->setEnabled(false);
        Command4->setEnabled(false);
        repaint();
        komponentenbindung().Zip1().ZipCompress(Quellordner(), QStringLiteral("*.*"),
                                                ArchivVerzeichnis, ArchivDatei,
                                                QStringLiteral("-r"));
        if (!selbst)
            return;
        Command1->setEnabled(true);
        Command4->setEnabled(true);
    }
    Sanduhr sanduhr;
    ArchivEinlesen();
}

void HinzufuegenDialog::Command2_Click() {
    if (!LaeuftGerade()) {
        accept();
        return;
    }
    // A click that reaches the dialog while an add runs (before its
    // progress window is up) stops the whole run; the dialog stays open.
    komponentenbindung().Zip1().Abbrechen();
}

void HinzufuegenDialog::reject() {
    // The close box and Esc during a run ask it to stop; the window stays
    // until the run has ended.
    if (LaeuftGerade()) {
        komponentenbindung().Zip1().Abbrechen();
        return;
    }
    QDialog::reject();
}

bool HinzufuegenDialog::eventFilter(QObject* objekt, QEvent* ereignis) {
    if (objekt == Text1) {
        if (ereignis->type() == QEvent::FocusIn)
            Fokus = 1;
        else if (ereignis->type() == QEvent::FocusOut)
            Fokus = 0;
    } else if (objekt == ListView1 && ereignis->type() == QEvent::FocusIn) {
        Fokus = 2;
    }
    return QDialog::eventFilter(objekt, ereignis);
}
