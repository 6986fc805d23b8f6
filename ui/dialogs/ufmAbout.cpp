/*
 * Builds and runs the borderless About box: a green banner with the program name and version text,
 * a grid of credit rows, a row of module pictures joined by arrows, and a hidden "loading..."
 * label. ShowModal starts the close timer only for a positive number of seconds and runs the
 * dialog through the Prompter. The timer, a click in the box and any press seen by the
 * application-wide event filter all end in CloseBox. The filter is installed in showEvent and
 * removed in hideEvent, so presses are watched only while the box is on screen.
 */
#include "ufmAbout.h"

#include "Clock.h"
#include "DialogSupport.h"
#include "Pictures.h"
#include "Prompter.h"
#include "udmMarlo.h"
#include "uHelpers.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The roles the box names, with texts of our own: no real person or
// organisation is named.
const struct
{
    const char *role;
    const char *who;
} Credits[] = {
    {"Project manager:", "The reporting programme's project management team"},
    {"Authors:", "The Tessaly development team"},
    {"Tool developed by", "The Tessaly project, for fuel suppliers reporting greenhouse-gas intensities"},
    {"Project partners", "The organisations that take part in the renewable-fuel reporting schemes"},
};

// Makes a label owned by `parent`. A pointSize of 0 or less keeps the inherited size, while bold
// is always set, so false also clears any bold the font carried.
QLabel *Label(const QString &text, QWidget *parent, int pointSize = 0, bool bold = false, bool wrap = true)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(wrap);
    return label;
}

// The supply chain the program follows, field to pump, in its own pictures.
QWidget *ChainStrip(QWidget *parent)
{
    auto *strip = new QWidget(parent);
    auto *row = new QHBoxLayout(strip);
    row->setSpacing(6);
    row->addStretch();
    // Indices into the module picture list, shown left to right. The arrow test compares values,
    // not positions, so the first index must not recur later in the list, or that picture would
    // also lose its arrow.
    const int chain[] = {2, 4, 5, 8, 6, 12, 13};
    for (const int index : chain) {
        if (index != chain[0]) {
            auto *arrow = new QLabel(QStringLiteral("\u2192"), strip);
            arrow->setStyleSheet(QStringLiteral("color: #9e9e9e; font-size: 16pt;"));
            row->addWidget(arrow);
        }
        auto *picture = new QLabel(strip);
        picture->setPixmap(QPixmap::fromImage(ImgListModules_75().Image(index))
                               .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        row->addWidget(picture);
    }
    row->addStretch();
    return strip;
}

} // namespace

TfmAbout::TfmAbout(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(675, 434);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    setPalette(white);

    auto *banner = Named(new QWidget(this), "paBanner");
    banner->setAutoFillBackground(true);
    QPalette green = palette();
    green.setColor(QPalette::Window, QColor(0x2e, 0x7d, 0x32));
    green.setColor(QPalette::WindowText, Qt::white);
    banner->setPalette(green);
    auto *bannerLayout = new QVBoxLayout(banner);
    bannerLayout->setContentsMargins(24, 18, 24, 18);
    bannerLayout->addWidget(Label(QStringLiteral("Tessaly"), banner, 26, true, false), 0, Qt::AlignHCenter);
    // Left empty here; showEvent refills it from the data module on every showing.
    laPrgVer = Named(Label(QString(), banner, 12, false, false), "laPrgVer");
    laPrgVer->setAlignment(Qt::AlignHCenter);
    bannerLayout->addWidget(laPrgVer);
    bannerLayout->addWidget(
        Label(QStringLiteral("Greenhouse-gas intensity of biofuel supply chains"), banner, 10, false, false), 0,
        Qt::AlignHCenter);

    auto *credits = new QGridLayout;
    credits->setContentsMargins(32, 20, 32, 8);
    credits->setHorizontalSpacing(16);
    credits->setVerticalSpacing(12);
    credits->setColumnStretch(1, 1);
    int row = 0;
    for (const auto &c : Credits) {
        credits->addWidget(Label(QLatin1String(c.role), this, 0, true), row, 0, Qt::AlignTop);
        credits->addWidget(Label(QLatin1String(c.who), this), row++, 1, Qt::AlignTop);
    }
    laLoading = Named(Label(QStringLiteral("loading..."), this), "laLoading");
    laLoading->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(banner);
    layout->addLayout(credits);
    layout->addStretch();
    layout->addWidget(ChainStrip(this));
    layout->addWidget(laLoading, 0, Qt::AlignHCenter);

    tmCloseDelayed = new TClockTimer(this);
    tmCloseDelayed->setObjectName(QStringLiteral("tmCloseDelayed"));
    connect(tmCloseDelayed, &TClockTimer::timeout, this, &TfmAbout::CloseBox);
}

int TfmAbout::ShowModal(int seconds)
{
    // Stopping first drops a countdown left from an earlier showing. With 5 seconds the interval
    // is 5000 ms; with 0 or a negative count the timer stays stopped, and only a mouse press
    // closes the box.
    tmCloseDelayed->stop();
    tmCloseDelayed->setInterval(seconds * 1000);
    if (seconds > 0)
        tmCloseDelayed->start();
    const int result = Prompter().Exec(*this);
    tmCloseDelayed->stop();
    return result;
}

void TfmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A press anywhere in the program closes the box (the mouse hook of old).
    qApp->installEventFilter(this);
    const TdmMarlo *dm = dmMarlo();
    // Without a data module the label is emptied. Otherwise name and version are joined by a space
    // and trimmed, so an empty version leaves no trailing blank.
    laPrgVer->setText(dm ? TrimBlanks(dm->ProductName() + u' ' + dm->VersionText()) : QString());
    laLoading->hide();
}

void TfmAbout::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    laLoading->hide();
    QDialog::hideEvent(event);
}

void TfmAbout::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    CloseBox();
}

bool TfmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Presses in the client area and in the frame both count, but only on widgets and only while
    // the box is visible. A click on the box itself reaches this filter and then mousePressEvent,
    // so CloseBox runs twice.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::NonClientAreaMouseButtonPress;
    if (press && watched->isWidgetType() && isVisible())
        CloseBox();
    return QDialog::eventFilter(watched, event);
}

void TfmAbout::CloseBox()
{
    // The timer is stopped before anything else so that a pending timeout cannot close a later
    // showing. done is called only while visible, so the second call from the same click does
    // nothing.
    tmCloseDelayed->stop();
    if (isVisible())
        done(QDialog::Accepted);
}
