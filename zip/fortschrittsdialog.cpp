#include "fortschrittsdialog.h"

#include "common/twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Fortschrittsdialog::Fortschrittsdialog(const QString& titel, bool abbrechbar, QWidget* eltern)
    : QDialog(eltern, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          (abbrechbar ? Qt::WindowCloseButtonHint : Qt::WindowType(0))) {
    setObjectName(QStringLiteral("Fortschritt"));
    setWindowTitle(titel);
    // Not modal for Qt: the presenter holds back the input to the other
    // windows itself, so that a request to close the main window still
    // reaches it and can stop the work.
    setMinimumWidth(Px(5400));
    auto* spalte = new QVBoxLayout(this);
    text_ = new QLabel(titel, this);
    text_->setObjectName(QStringLiteral("Beschriftung"));
    text_->setTextFormat(Qt::PlainText);
    spalte->addWidget(text_);
    balken_ = new QProgressBar(this);
    balken_->setRange(0, 1000);
    balken_->setValue(0);
    spalte->addWidget(balken_);
    if (abbrechbar) {
        auto* zeile = new QHBoxLayout;
        zeile->addStretch();
        abbrechen_ = new QPushButton(QStringLiteral("Abbrechen"), this);
        abbrechen_->setObjectName(QStringLiteral("Abbrechen"));
        abbrechen_->setDefault(true);
        zeile->addWidget(abbrechen_);
        spalte->addLayout(zeile);
        connect(abbrechen_, &QPushButton::clicked, this, &Fortschrittsdialog::AbbrechenVerlangt);
    }
}

void Fortschrittsdialog::Stand(int tausendstel) {
    balken_->setValue(tausendstel);
}

void Fortschrittsdialog::Beschriftung(const QString& text) {
    text_->setText(text);
}

int Fortschrittsdialog::Wert() const {
    return balken_->value();
}

void Fortschrittsdialog::reject() {
    // The window goes with the work, never before it.
    if (abbrechen_)
        emit AbbrechenVerlangt();
}
