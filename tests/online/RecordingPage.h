#pragma once
// Web pages for the tests: each records what it was asked to load. Installed for the
// lifetime of a RecordingPages object.

#include "online/PageHost.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

struct LoadedRequest {
    QString page; // object name of the window that holds the page
    WebRequest request;
};

class RecordingPage : public QWidget, public WebPage {
public:
    RecordingPage(QWidget *parent, QList<LoadedRequest> *log) : QWidget(parent), log_(log) {}
    QWidget *widget() override { return this; }
    void load(const WebRequest &r) override { log_->append({window()->objectName(), r}); }

private:
    QList<LoadedRequest> *log_;
};

class RecordingPages {
public:
    RecordingPages()
    {
        SetWebPageFactory([this](QWidget *parent) { return new RecordingPage(parent, &loads); });
    }
    ~RecordingPages() { SetWebPageFactory({}); }
    QList<LoadedRequest> loads;
};

// Closes every modal dialog as soon as it runs, with the given result.
class CloseModalDialogs {
public:
    explicit CloseModalDialogs(int result = QDialog::Accepted)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [result] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->done(result);
        });
        timer_.start();
    }

private:
    QTimer timer_;
};
