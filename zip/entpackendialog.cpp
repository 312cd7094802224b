/*
 * Builds the extract dialog by hand at fixed positions through the Px helpers, then proposes a
 * target folder in Text1. The drive box and the folder tree only feed the text box: picking a
 * drive moves the tree, and moving the tree's current folder writes its path into Text1. Command1
 * reads Text1 and extracts either every entry or the entries selected in the windowed list, then
 * closes the dialog. DateienEntpacken is the entry point and refuses to open the dialog when no
 * archive is open.
 */
#include "entpackendialog.h"

#include "archivzustand.h"
#include "common/einstellungen.h"
#include "common/fragen.h"
#include "common/prozesse.h"
#include "common/sanduhr.h"
#include "common/twips.h"
#include "eintragliste.h"
#include "fenster.h"
#include "fensterdarstellung.h"
#include "hilfeaufruf.h"
#include "komponentenbindung.h"
#include "laufwerke.h"
#include "ohnearchiv.h"
#include "steuerelemente.h"
#include "zielvorgabe.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTreeView>

EntpackenDialog::EntpackenDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Dateien entpacken"));
    setFixedSize(PxSize(6120, 3510));

    Label1 = new QLabel(QStringLiteral("In Pfad:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(PxPoint(120, 120));
    Label1->adjustSize();

    // Placeholder only: Form_Load overwrites it at the end of the constructor.
    Text1 = new QLineEdit(QStringLiteral("c:\\unzipped\\"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(PxRect(120, 360, 2895, 315));

    // The folder tree: folders only, the whole file system below "/".
    ordner_ = new QFileSystemModel(this);
    // Drives keeps the roots visible while files are filtered out.
    ordner_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    ordner_->setReadOnly(true);
    ordner_->setRootPath(QDir::rootPath());
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(PxRect(3240, 480, 2775, 2340));
    Dir1->setModel(ordner_);
    Dir1->setHeaderHidden(true);
    // Only the name column stays visible.
    for (int spalte = 1; spalte < ordner_->columnCount(); ++spalte)
        Dir1->hideColumn(spalte);
    Dir1->setSelectionMode(QAbstractItemView::SingleSelection);

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(PxRect(3240, 120, 2775, 315));
    Drive1->addItems(Laufwerke());

    Command1 =
        Knopf(this, QStringLiteral("Command1"), QStringLiteral("Ok"), PxRect(1440, 3030, 975, 345));
    // Makes Enter trigger Ok.
    Command1->setDefault(true);
    Command2 = Knopf(this, QStringLiteral("Command2"), QStringLiteral("Abbrechen"),
                     PxRect(2520, 3030, 975, 345));
    Command3 = Knopf(this, QStringLiteral("Command3"), QStringLiteral("&Hilfe"),
                     PxRect(3720, 3030, 975, 345));

    Frame1 = new QGroupBox(QStringLiteral("Entpacken"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(PxRect(120, 960, 2535, 1095));
    Option1 = new QRadioButton(QStringLiteral("&Alle Dateien"), Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setGeometry(PxRect(120, 360, 2295, 255));
    Option2 = new QRadioButton(QStringLiteral("&Nur ausgewählte Dateien"), Frame1);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(PxRect(120, 600, 2295, 255));
    Option1->setChecked(true);
    // A wider system font than the one the layout was drawn for must not cut
    // the captions: the options (and their frame) grow into the free space
    // left of the folder tree.
    for (QRadioButton* option : {Option1, Option2})
        if (option->sizeHint().width() > option->width())
            option->resize(option->sizeHint().width(), option->height());
    // Width needed for the widest option plus a margin; it is capped so that the frame ends before
    // the tree, which starts at x 3240.
    const int noetig = std::max(Option1->geometry().right(), Option2->geometry().right()) + Px(120);
    if (noetig > Frame1->width())
        Frame1->resize(std::min(noetig, Px(3240 - 120 - 60)), Frame1->height());

    // The tab order is set explicitly because creation order differs from it.
    setTabOrder(Text1, Dir1);
    setTabOrder(Dir1, Drive1);
    setTabOrder(Drive1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Option1);
    setTabOrder(Option1, Option2);

    // At opening the tree and the drive list show the process's current
    // folder; the text box keeps the proposed target until the user picks.
    const QString aktuell = QDir::currentPath();
    // Runs before the change signals are connected, so this initial setup neither triggers
    // Drive1_Change nor writes into Text1. If no entry matches the root, the first drive is shown.
    const int laufwerk = Drive1->findText(QStorageInfo(aktuell).rootPath());
    Drive1->setCurrentIndex(laufwerk >= 0 ? laufwerk : 0);
    Dir1Setzen(aktuell);
    // The tree loads its folders in the background, and every folder that
    // arrives above the current one pushes it down: it is brought back into
    // view as they come in, until the user scrolls or clicks in the tree.
    for (QObject* teil : {static_cast<QObject*>(Dir1), static_cast<QObject*>(Dir1->viewport())})
        teil->installEventFilter(this);
    // The scroll bar lies outside the viewport, so the event filter does not see clicks on it;
    // this connection covers them.
    connect(Dir1->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { ausrichten_ = false; });
    // Queued, so the scroll runs on a later pass of the event loop, after the model has finished
    // its own update.
    connect(ordner_, &QFileSystemModel::directoryLoaded, this, &EntpackenDialog::AktuellenZeigen,
            Qt::QueuedConnection);
    connect(ordner_, &QFileSystemModel::layoutChanged, this, &EntpackenDialog::AktuellenZeigen,
            Qt::QueuedConnection);

    connect(Command1, &QPushButton::clicked, this, &EntpackenDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, &EntpackenDialog::Command3_Click);
    connect(Drive1, &QComboBox::currentIndexChanged, this, &EntpackenDialog::Drive1_Change);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EntpackenDialog::Dir1_Change);

    Form_Load();
}

void EntpackenDialog::Form_Load() {
    Text1->setText(ZielVorgabe(ArchivDatei));
}

QString EntpackenDialog::Dir1Pfad() const {
    const QModelIndex aktuell = Dir1->currentIndex();
    return aktuell.isValid() ? ordner_->filePath(aktuell) : QString();
}

void EntpackenDialog::Dir1Setzen(const QString& pfad) {
    const QModelIndex ziel = ordner_->index(pfad);
    // A path the model cannot index, for example one that does not exist, leaves the tree as it
    // was.
    if (!ziel.isValid())
        return;
    Dir1->setCurrentIndex(ziel);
    // Following is switched on again after any earlier user interaction.
    ausrichten_ = true;
    AktuellenZeigen();
}

void EntpackenDialog::AktuellenZeigen() {
    if (ausrichten_ && Dir1->currentIndex().isValid())
        Dir1->scrollTo(Dir1->currentIndex(), QAbstractItemView::PositionAtCenter);
}

bool EntpackenDialog::eventFilter(QObject* objekt, QEvent* ereignis) {
    switch (ereignis->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        ausrichten_ = false; // the user takes over
        break;
    default:
        break;
    }
    // The filter only watches, so the tree still receives every event.
    return QDialog::eventFilter(objekt, ereignis);
}

void EntpackenDialog::Drive1_Change(int index) {
    // A volume that cannot be read leaves the tree where it was.
    const QString wurzel = Drive1->itemText(index);
    const QFileInfo info(wurzel);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return;
    Dir1Setzen(wurzel);
}

void EntpackenDialog::Dir1_Change() {
    // Empty when the tree has no current folder, and then Text1 keeps what the user typed.
    const QString pfad = Dir1Pfad();
    if (!pfad.isEmpty())
        Text1->setText(QDir::toNativeSeparators(pfad));
}

void EntpackenDialog::Command1_Click() {
    // The target is read once, before extraction starts.
    const QString ziel = Text1->text();
    {
        // The block limits sanduhr's lifetime to the extraction call.
        Sanduhr sanduhr;
        ZipKomponente& zip = komponentenbindung().Zip1();
        if (Option1->isChecked()) {
            zip.ZipExtract(ArchivPfad(), QStringLiteral("*.*"), ziel, QString());
        } else {
            // The selected entries in list order, in one run; the windowed
            // list holds the selection also while the full-screen one is in use.
            EintragListe* liste = fensterdarstellung().ListView1();
            QStringList namen;
            // Walks the list in index order, so the names follow the list order.
            for (int i = 0; i < liste->Anzahl(); ++i)
                if (liste->IstAusgewaehlt(i))
                    namen.append(liste->Text(i));
            zip.ZipExtractAuswahl(ArchivPfad(), namen, ziel);
        }
    }
    hide();
    NachrichtenVerarbeiten();
    // The "showexplorer" setting, which defaults to "1", decides whether the target is opened
    // afterwards.
    if (ZahlGleich(EinstellungLesen(QStringLiteral("showexplorer"), QStringLiteral("1")), 1, 0))
        Prozesse::Aktuell().Oeffnen(ZielAusText(ziel));
    accept();
}

void EntpackenDialog::Command3_Click() {
    HilfeStarten(QStringLiteral("02"));
}

void DateienEntpacken(QWidget* fenster) {
    // Without an open archive only a hint is shown and no dialog is created.
    if (ArchivDatei.isEmpty()) {
        Fragen::Aktuell().Hinweis(KeinArchivEntpacken, Programmtitel, MeldungsSymbol::Information);
        return;
    }
    // Lives on the stack, so each call gets a new dialog that is destroyed when exec returns.
    EntpackenDialog dialog(fenster);
    DialogPlatzieren(dialog, fensterdarstellung());
    dialog.exec();
}
