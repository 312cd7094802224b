#include "eintragliste.h"

#include "common/twips.h"
#include "eintragmodell.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QTreeView>

namespace {
// Column widths of the details view, in twips.
constexpr int Spaltenbreiten[EintragModell::SpaltenAnzahl] = {2400, 1200, 900, 900, 600};
} // namespace

EintragListe::EintragListe(EintragModell* modell, QWidget* eltern)
    : QStackedWidget(eltern), modell_(modell), details_(new QTreeView(this)),
      symbole_(new QListView(this)), auswahl_(new QItemSelectionModel(modell, this)) {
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
        details_->setColumnWidth(s, Px(Spaltenbreiten[s]));

    symbole_->setModel(modell);
    symbole_->setSelectionModel(auswahl_);
    symbole_->setMovement(QListView::Static);
    symbole_->setResizeMode(QListView::Adjust);
    symbole_->setUniformItemSizes(true);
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
    switch (ansicht) {
    case 0: // large icons, in rows
        symbole_->setViewMode(QListView::IconMode);
        symbole_->setIconSize(QSize(32, 32));
        symbole_->setFlow(QListView::LeftToRight);
        symbole_->setGridSize(QSize(Px(1100), Px(1100)));
        break;
    case 1: // small icons, in rows
        symbole_->setViewMode(QListView::ListMode);
        symbole_->setIconSize(QSize(16, 16));
        symbole_->setFlow(QListView::LeftToRight);
        symbole_->setGridSize(QSize());
        break;
    default: // list: small icons in columns
        symbole_->setViewMode(QListView::ListMode);
        symbole_->setIconSize(QSize(16, 16));
        symbole_->setFlow(QListView::TopToBottom);
        symbole_->setGridSize(QSize());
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

bool EintragListe::eventFilter(QObject* objekt, QEvent* ereignis) {
    Q_UNUSED(objekt);
    switch (ereignis->type()) {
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
