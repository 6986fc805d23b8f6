#pragma once

// The About box, also the start-up splash: borderless and white, it closes
// on its timer, on a click in it or on any mouse press in a window of the
// program. Created once and kept.

#include <QDialog>

class QLabel;
class TClockTimer;

class TfmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfmAbout(QWidget *parent = nullptr);

    // Shows the box modally; it closes by itself after that many seconds
    // (of the clock seam) when above 0. Answers the modal result.
    int ShowModal(int seconds);

    TClockTimer *CloseTimer() const { return tmCloseDelayed; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CloseBox();

    QLabel *laPrgVer;
    QLabel *laLoading;
    TClockTimer *tmCloseDelayed;
};
