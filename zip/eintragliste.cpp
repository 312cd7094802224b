#include "eintragliste.h"

#include "common/twips.h"
#include "eintragdelegat.h"
#include "eintragmodell.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QStyle>
#include <QTreeView>

namespace {
// Column widths of the details view, in twips.
constexpr int Spaltenbreiten[EintragModell::SpaltenAnzahl] = {2400, 1200, 900, 900, 600};

// The width of column `s` in the font in use: the drawn width at least,
// wider where its heading or, for the date column, a date with two-digit
// day, month and time parts would otherwise be cut.
int Spaltenbreite(const QTreeView& ansicht, int s) {
    int breite = std::max(Px(Spaltenbreiten[s]), ansicht.header()->sectionSizeHint(s));
    if (s == EintragModell::Geaendert) {
        const int rand =
            2 * (ansicht.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &ansicht) + 1);
        const QString muster = DatumText(28, 12, 2024, 23, 59, 58);
        breite = std::max(breite, ansicht.fontMetrics().horizontalAdvance(muster) + rand);
    }
    return breite;
}
} // namespace

EintragListe::EintragListe(EintragModell* modell, QWidget* eltern)
    : QStackedWidget(eltern), modell_(modell), details_(new QTreeView(this)),
      symbole_(new QListView(this)), delegat_(new EintragDelegat(modell, this)),
      auswahl_(new QItemSelectionModel(modell, this)) {
    setObjectName(QStringLiteral("ListView1"));
    details_->setModel(modell);
    details_->setSelectionModel(auswahl_);
    details_->setRootIsDecorated(false);
    details_->setUniformRowHeights(true);
    details_->setItemsExpandable(false);
    details_->setAllColumnsShowFocus(true);
    details_->setIconSize(QSize(16, 16));
    details_->header()->setStretchLastSection(false);
    details_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    details_->header()->setSectionsMovable(false);
    for (int s = 0; s < EintragModell::SpaltenAnzahl; ++s)
        details_->setColumnWidth(s, Spaltenbreite(*details_, s));

    symbole_->setModel(modell);
    symbole_->setSelectionModel(auswahl_);
    symbole_->setMovement(QListView::Static);
    symbole_->setResizeMode(QListView::Adjust);
    // Items as large as their names: every name shows whole. The delegate
    // keeps the size of each quick to work out, and the view lays them out
    // in steps, so that the window answers meanwhile.
    symbole_->setItemDelegate(delegat_);
    symbole_->setUniformItemSizes(false);
    symbole_->setTextElideMode(Qt::ElideNone);
    symbole_->setLayoutMode(QListView::Batched);

    for (QAbstractItemView* ansicht :
         {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(symbole_)}) {
        ansicht->setSelectionMode(QAbstractItemView::ExtendedSelection);
        ansicht->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Entries can be dragged out (herausziehen.h); drops go to the window.
        ansicht->setDragDropMode(QAbstractItemView::DragOnly);
        ansicht->setDefaultDropAction(Qt::CopyAction);
        ansicht->installEventFilter(this);
        ansicht->viewport()->installEventFilter(this);
    }
    addWidget(symbole_);
    addWidget(details_);
    AnsichtSetzen(3);
}

void EintragListe::AnsichtSetzen(int ansicht) {
    ansicht_ = ansicht;
    if (ansicht == 3) {
        setCurrentWidget(details_);
        return;
    }
    delegat_->GrossSetzen(ansicht == 0);
    switch (ansicht) {
    case 0: // large icons, in rows, the names wrapped beneath
        symbole_->setViewMode(QListView::IconMode);
        symbole_->setIconSize(QSize(32, 32));
        symbole_->setFlow(QListView::LeftToRight);
        symbole_->setSpacing(Px(60));
        break;
    case 1: // small icons, in rows
        symbole_->setViewMode(QListView::ListMode);
        symbole_->setIconSize(QSize(16, 16));
        symbole_->setFlow(QListView::LeftToRight);
        symbole_->setSpacing(Px(30));
        break;
    default: // list: small icons in columns
        symbole_->setViewMode(QListView::ListMode);
        symbole_->setIconSize(QSize(16, 16));
        symbole_->setFlow(QListView::TopToBottom);
        symbole_->setSpacing(0);
        break;
    }
    symbole_->setWrapping(true);
    symbole_->setMovement(QListView::Static);
    setCurrentWidget(symbole_);
}

int EintragListe::Anzahl() const {
    return modell_->rowCount();
}

QString EintragListe::Text(int i) const {
    return modell_->Name(i);
}

bool EintragListe::IstAusgewaehlt(int i) const {
    return auswahl_->isRowSelected(i, {});
}

void EintragListe::Auswaehlen(int i, bool ausgewaehlt) {
    if (i < 0 || i >= Anzahl())
        return;
    auswahl_->select(modell_->index(i, 0),
                     (ausgewaehlt ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                         QItemSelectionModel::Rows);
}

void EintragListe::Auswaehlen(const QList<int>& zeilen, bool ausgewaehlt) {
    // Neighbouring rows become one range, so that selecting every entry of a
    // large archive is one step and not one merge per row.
    QItemSelection bereiche;
    const int n = Anzahl();
    for (qsizetype k = 0; k < zeilen.size();) {
        const int anfang = zeilen[k];
        int ende = anfang;
        while (++k < zeilen.size() && zeilen[k] == ende + 1)
            ende = zeilen[k];
        if (anfang >= 0 && ende < n)
            bereiche.append(QItemSelectionRange(
                modell_->index(anfang, 0), modell_->index(ende, EintragModell::SpaltenAnzahl - 1)));
    }
    if (!bereiche.isEmpty())
        auswahl_->select(bereiche,
                         ausgewaehlt ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void EintragListe::AuswahlUebernehmenVon(const EintragListe& andere) {
    auswahl_->select(andere.auswahl_->selection(), QItemSelectionModel::ClearAndSelect);
}

int EintragListe::AktuellerEintrag() const {
    const QModelIndex aktuell = auswahl_->currentIndex();
    if (!aktuell.isValid() || !IstAusgewaehlt(aktuell.row()))
        return -1;
    return aktuell.row();
}

void EintragListe::AktuellSetzen(int i) {
    auswahl_->setCurrentIndex(modell_->index(i, 0),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QAbstractItemView* EintragListe::AktiveAnsicht() const {
    return ansicht_ == 3 ? static_cast<QAbstractItemView*>(details_)
                         : static_cast<QAbstractItemView*>(symbole_);
}

QPoint EintragListe::KontextOrt() const {
    const QAbstractItemView* ansicht = AktiveAnsicht();
    const QModelIndex aktuell = auswahl_->currentIndex();
    QRect feld = aktuell.isValid() ? ansicht->visualRect(aktuell) : QRect();
    if (!feld.isValid() || !ansicht->viewport()->rect().intersects(feld))
        return ansicht->viewport()->mapToGlobal(QPoint(0, 0));
    return ansicht->viewport()->mapToGlobal(feld.bottomLeft());
}

bool EintragListe::eventFilter(QObject* objekt, QEvent* ereignis) {
    Q_UNUSED(objekt);
    switch (ereignis->type()) {
    case QEvent::ContextMenu: {
        const auto* menue = static_cast<QContextMenuEvent*>(ereignis);
        emit KontextmenueVerlangt(menue->reason() == QContextMenuEvent::Mouse ? menue->globalPos()
                                                                              : KontextOrt());
        return true;
    }
    case QEvent::KeyPress: {
        // Taken here, so that neither the view nor the platform makes a
        // second menu of the same key.
        const auto* taste = static_cast<QKeyEvent*>(ereignis);
        if (taste->key() == Qt::Key_Menu ||
            (taste->key() == Qt::Key_F10 && taste->modifiers() == Qt::ShiftModifier)) {
            emit KontextmenueVerlangt(KontextOrt());
            return true;
        }
        if (taste->modifiers() == Qt::NoModifier && taste->key() == Qt::Key_Delete) {
            emit LoeschenVerlangt();
            return true;
        }
        if (taste->modifiers() == Qt::NoModifier && taste->key() == Qt::Key_F2) {
            emit UmbenennenVerlangt();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease:
        emit TasteLosgelassen();
        break;
    case QEvent::MouseButtonRelease:
        emit MausLosgelassen();
        break;
    case QEvent::MouseButtonDblClick:
        // The view handles the click first; the command runs afterwards.
        QMetaObject::invokeMethod(this, &EintragListe::Doppelklick, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}
