/*
 * Each dialog function builds a DialogRequest and first offers it to an installed responder, which
 * records it in a shared list and answers it without showing anything. Without a responder,
 * readyToWait runs the start-up's hook and checks the dismissed flag. When dialogs are dismissed,
 * the call returns the Escape answer at once; otherwise the Qt dialog runs modally. The flag is
 * checked again after the dialog returns, because setDialogsDismissed rejects open modal dialogs
 * and that result then counts as Escape.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QStringList>

namespace plat {
namespace {

// Function-local statics, so the responder and the record list are built on first use, whichever
// global code calls them first.
DialogResponder &responder()
{
    static DialogResponder r;
    return r;
}

QList<DialogRequest> &asked()
{
    static QList<DialogRequest> a;
    return a;
}

// Answers false when no responder is installed, and the caller then goes on to a real dialog. Only
// requests that a responder answers are recorded, and each is appended before the responder runs.
bool answerBySeam(const DialogRequest &req, DialogAnswer &answer)
{
    if (!responder())
        return false;
    asked().append(req);
    answer = responder()(req);
    return true;
}

std::function<void()> &beforeWaitHook()
{
    static std::function<void()> h;
    return h;
}

bool dismissedFlag = false;

// Before a dialog is shown to the user: answers false when it is to be answered at once.
bool readyToWait()
{
    if (dismissedFlag)
        return false;
    // The hook may run code that dismisses dialogs, so the flag is read again after it returns.
    if (beforeWaitHook())
        beforeWaitHook()();
    return !dismissedFlag;
}

QString caption(const QString &title)
{
    // An empty title falls back to the application's name.
    return title.isEmpty() ? QApplication::applicationName() : title;
}

} // namespace

void setBeforeDialogWait(std::function<void()> beforeWait)
{
    beforeWaitHook() = std::move(beforeWait);
}

void setDialogsDismissed(bool dismissed)
{
    dismissedFlag = dismissed;
    // Clearing the flag closes nothing. Setting it rejects each visible modal top-level dialog, so
    // its exec returns and the waiting caller sees the flag.
    if (!dismissed)
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
}

MsgResult escapeAnswer(MsgButtons buttons)
{
    // For example, YesNo gives No and OkCancel gives Cancel; the return after the switch covers
    // values outside the enum.
    switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel: return MsgResult::Cancel;
    }
    return MsgResult::Cancel;
}

void setDialogResponder(DialogResponder r)
{
    responder() = std::move(r);
}

const QList<DialogRequest> &askedDialogs()
{
    return asked();
}

void clearAskedDialogs()
{
    asked().clear();
}

MsgResult messageBox(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon, QWidget *parent)
{
    DialogRequest req;
    req.kind = DialogRequest::Message;
    req.text = text;
    req.title = title;
    req.buttons = buttons;
    req.icon = icon;
    DialogAnswer a;
    if (answerBySeam(req, a))
        return a.result;

    if (!readyToWait())
        return escapeAnswer(buttons);
    // With no parent given, the box is centred on the active window, or on none.
    const std::unique_ptr<QMessageBox> box = makeMessageBox(req, parent ? parent : QApplication::activeWindow());
    // Lives until the function returns, so on-top windows stay hidden for exactly the time exec
    // waits.
    const OnTopWindowsAside aside;
    const int answer = box->exec();
    // A box rejected by setDialogsDismissed returns whatever exec reports for a rejection; the
    // flag replaces that with the Escape answer.
    if (dismissedFlag)
        return escapeAnswer(buttons);
    switch (answer) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    // Reached by the Ok button (and any other code): Ok for Ok and OkCancel boxes, Cancel
    // otherwise.
    default: return buttons == MsgButtons::Ok ? MsgResult::Ok : (buttons == MsgButtons::OkCancel ? MsgResult::Ok : MsgResult::Cancel);
    }
}

OnTopWindowsAside::OnTopWindowsAside()
{
    // Only visible always-on-top windows are hidden and remembered, so the destructor shows again
    // none that were hidden before.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            hidden_ << w;
            w->hide();
        }
}

OnTopWindowsAside::~OnTopWindowsAside()
{
    // QPointer turns null when a hidden window is deleted meanwhile; those are skipped.
    for (const QPointer<QWidget> &w : std::as_const(hidden_))
        if (w)
            w->show();
}

std::unique_ptr<QMessageBox> makeMessageBox(const DialogRequest &request, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(caption(request.title));
    box->setText(request.text);
    switch (request.icon) {
    case MsgIcon::Information: box->setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box->setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box->setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box->setIcon(QMessageBox::Question); break;
    // None leaves the box without an icon.
    case MsgIcon::None: break;
    }
    switch (request.buttons) {
    case MsgButtons::Ok: box->setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box->setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    return box;
}

void showMessage(const QString &text, QWidget *parent)
{
    messageBox(text, QString(), MsgButtons::Ok, MsgIcon::None, parent);
}

bool askYesNo(const QString &text, const QString &title, QWidget *parent)
{
    return messageBox(text, title, MsgButtons::YesNo, MsgIcon::Question, parent) == MsgResult::Yes;
}

QString qtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Takes description/pattern pairs; a trailing description without patterns is dropped.
    // Example: "Images|*.png;*.jpg" gives "Images (*.png *.jpg)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out.append(parts[i] + QStringLiteral(" (") + patterns + u')');
    }
    // A filter with no '|' at all is passed through unchanged as a single Qt filter.
    if (out.isEmpty() && !filter.isEmpty())
        out.append(filter);
    return out.join(QStringLiteral(";;"));
}

static QString fileDialog(DialogRequest::Kind kind, const QString &title, const QString &filter, const QString &dir,
                          QWidget *parent, bool confirmOverwrite = true)
{
    DialogRequest req;
    req.kind = kind;
    req.title = title;
    req.filter = filter;
    req.dir = dir;
    req.confirmOverwrite = confirmOverwrite;
    DialogAnswer a;
    // A responder's path is returned as given; an empty one reads as cancelled.
    if (answerBySeam(req, a))
        return a.path;
    if (!readyToWait())
        return QString();
    switch (kind) {
    case DialogRequest::OpenFile:
        return QFileDialog::getOpenFileName(parent, title, dir, qtFileFilter(filter));
    case DialogRequest::SaveFile:
        return QFileDialog::getSaveFileName(parent, title, dir, qtFileFilter(filter), nullptr,
                                            confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    // Directory and any other kind get the folder dialog; the filter is not used.
    default:
        return QFileDialog::getExistingDirectory(parent, title, dir);
    }
}

QString openFileDialog(const QString &title, const QString &filter, const QString &dir, QWidget *parent)
{
    return fileDialog(DialogRequest::OpenFile, title, filter, dir, parent);
}

QString saveFileDialog(const QString &title, const QString &filter, const QString &dir, QWidget *parent,
                       bool confirmOverwrite)
{
    return fileDialog(DialogRequest::SaveFile, title, filter, dir, parent, confirmOverwrite);
}

QString directoryDialog(const QString &title, const QString &dir, QWidget *parent)
{
    return fileDialog(DialogRequest::Directory, title, QString(), dir, parent);
}

bool fontDialog(QFont &font, const QString &title, QWidget *parent)
{
    DialogRequest req;
    req.kind = DialogRequest::Font;
    req.title = title;
    req.font = font;
    DialogAnswer a;
    if (answerBySeam(req, a)) {
        // The caller's font changes only on acceptance, for both the responder and the real
        // dialog.
        if (a.accepted)
            font = a.font;
        return a.accepted;
    }
    if (!readyToWait())
        return false;
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, font, parent, title);
    // After a dismissal the chosen font is discarded and the caller's font stays as it was.
    if (ok && !dismissedFlag)
        font = chosen;
    return ok;
}

bool colorDialog(QColor &color, const QString &title, QWidget *parent)
{
    DialogRequest req;
    req.kind = DialogRequest::Color;
    req.title = title;
    req.color = color;
    DialogAnswer a;
    if (answerBySeam(req, a)) {
        if (a.accepted)
            color = a.color;
        return a.accepted;
    }
    if (!readyToWait())
        return false;
    const QColor chosen = QColorDialog::getColor(color, parent, title);
    // getColor returns an invalid colour when cancelled; that and a dismissal both leave color
    // unchanged.
    if (!chosen.isValid() || dismissedFlag)
        return false;
    color = chosen;
    return true;
}

} // namespace plat
