#pragma once

// The program's application object. An exception that reaches the event
// loop is shown in one error box through the prompt seam and the program
// goes on; a cancelled prompt (EAbort) ends its operation silently.

#include <QApplication>

#include <exception>

class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Shows an exception to the user as the event loop would: an error box with
// its message, nothing for EAbort. For handlers that must not stop what
// called them (a page's OnShow during a page switch).
void ShowException(const std::exception &e);
