#include "UnsentWork.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterFile.h"
#include "Popups.h"

namespace {

constexpr const char* kSendCaption = "SEND";
constexpr const char* kUnsentMark = " *";
constexpr const char* kSendShortcutTip = "F9";
constexpr const char* kWatchProperty = "kolvexUnsentWatch";

bool g_sensorKnown = false;
ParameterBlock g_sensorBlock;

BlockDifference Difference(const ParameterBlock& shown) {
    if (!g_sensorKnown) return {};
    return CompareParameterBlocks(shown, g_sensorBlock);
}

BlockDifference ControlsDifference() {
    if (!g_sensorKnown || !g_ui.param.power) return {};
    // Reserved words are never shown; take them from the sensor's block.
    ParameterBlock shown = g_sensorBlock;
    CaptureControls(shown);
    return Difference(shown);
}

void ShowMarker(const BlockDifference& difference) {
    QPushButton* send = g_ui.main.send;
    if (!send) return;
    const QString caption = QString::fromLatin1(kSendCaption) +
                            (difference.Any() ? QString::fromLatin1(kUnsentMark) : QString());
    QString tip = QString::fromLatin1(kSendShortcutTip);
    if (difference.Any()) {
        tip += QStringLiteral("\nNot sent to the sensor yet:\n") +
               QString::fromStdString(DescribeDifference(difference));
    }
    if (send->text() != caption) send->setText(caption);
    if (send->toolTip() != tip) send->setToolTip(tip);
}

template <class Sender, class Signal>
void Watch(Sender* sender, Signal signal) {
    if (!sender) return;
    QObject::connect(sender, signal, sender, [] { RefreshUnsentMarker(); });
}

}  // namespace

void RememberSensorBlock(const ParameterBlock& block) {
    g_sensorBlock = block;
    g_sensorKnown = true;
    RefreshUnsentMarker();
}

void ForgetSensorBlock() {
    g_sensorKnown = false;
    ShowMarker({});
}

QString UnsentWorkDescription() {
    return QString::fromStdString(DescribeDifference(ControlsDifference()));
}

void RefreshUnsentMarker() {
    ShowMarker(ControlsDifference());
}

void RefreshUnsentMarker(const ParameterBlock& shown) {
    ShowMarker(Difference(shown));
}

bool ConfirmDiscardUnsentWork(DiscardReason reason) {
    const QString changes = UnsentWorkDescription();
    if (changes.isEmpty()) return true;
    const QString consequence =
        reason == DiscardReason::Connect
            ? QStringLiteral(
                  "TRY TO CONNECT reads the parameters of the sensor \nand discards "
                  "these changes.")
            : QStringLiteral("Closing the program discards these changes.");
    return ConfirmPopup(QStringLiteral("ATTENTION!"),
                        QStringLiteral("CHANGES NOT SENT TO THE SENSOR! \n\n") + changes +
                            QStringLiteral("\n\n") + consequence +
                            QStringLiteral(" \nDo you want to proceed anyway?")) == 1;
}

void WatchForUnsentWork() {
    ForgetSensorBlock();
    const ParameterPageUi& p = g_ui.param;
    // Connect once per control, however often the callbacks are bound.
    if (!p.power || p.power->property(kWatchProperty).toBool()) return;
    p.power->setProperty(kWatchProperty, true);
    Watch(p.power, &QAbstractSlider::valueChanged);
    // The POWER number moves the slider with the slider's signals blocked: watched itself.
    for (QSpinBox* spin :
         {p.powerValue, p.average, p.integral, p.intlim, p.maxVecNo, p.dynWinLo, p.dynWinHi})
        Watch(spin, &QSpinBox::valueChanged);
    for (QComboBox* ring : {p.powerMode, p.ledMode, p.gain, p.digOutmode, p.evalMode, p.calcMode,
                            p.exteach, p.trigger})
        Watch(ring, &QComboBox::currentIndexChanged);
    Watch(g_ui.groupHold.colorGroup, &QAbstractButton::toggled);
    for (QTableWidget* table :
         {g_ui.teachTable, g_ui.groupHold.groupTable, g_ui.groupHold.holdTable})
        Watch(table, &QTableWidget::itemChanged);
}
