#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT end the program as closing its window does: the event
// loop ends, the application finishes what it finishes at its end, and the
// exit deadline bounds it. A second signal ends the process at once. Nothing
// on systems without these signals.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    QSocketNotifier *m_notifier = nullptr;
};
