#pragma once
// Message boxes and file dialogs, called through one seam. In the program they show Qt
// dialogs; tests install a responder that answers them and records what was asked.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace plat {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgResult { Ok, Cancel, Yes, No };

struct DialogRequest {
    enum Kind { Message, OpenFile, SaveFile, Directory, Font, Color };
    Kind kind = Message;
    QString text;   // message text
    QString title;  // caption
    QString filter; // file filter as the program gives it ("Skin Files|*.qss")
    QString dir;    // starting folder or file
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    QFont font;     // starting font of a font dialog
    QColor color;   // starting colour of a colour dialog
    bool confirmOverwrite = true; // save dialogs: the dialog asks before a file is replaced
};

struct DialogAnswer {
    MsgResult result = MsgResult::Ok; // for messages
    QString path;                     // for file dialogs; empty = cancelled
    bool accepted = false;            // for font and colour dialogs
    QFont font;
    QColor color;
};

using DialogResponder = std::function<DialogAnswer(const DialogRequest &)>;

// Installs a responder (tests); an empty function restores the real dialogs. While a
// responder is installed every request is also recorded.
void setDialogResponder(DialogResponder responder);
const QList<DialogRequest> &askedDialogs();
void clearAskedDialogs();

// The start-up's hooks (core/Application.cpp). beforeWait (when set) runs before a dialog
// shown to the user waits for an answer (not one a responder answers): the start-up lets
// SIGTERM and SIGINT through then. While dialogs are dismissed, every dialog open is closed
// and every later one is answered at once without showing, as by Escape: a message with
// Cancel, or No without Cancel, or OK with OK alone; a file, font or colour dialog cancelled.
void setBeforeDialogWait(std::function<void()> beforeWait);
void setDialogsDismissed(bool dismissed);
// The answer a message with these buttons gets by Escape.
MsgResult escapeAnswer(MsgButtons buttons);

MsgResult messageBox(const QString &text, const QString &title = QString(), MsgButtons buttons = MsgButtons::Ok,
                     MsgIcon icon = MsgIcon::None, QWidget *parent = nullptr);
// While one lives, the windows that stay on top of every other (the "please wait" box) are
// hidden, so that a message shown meanwhile is read whole; they come back afterwards.
// messageBox keeps one for as long as its box is open.
class OnTopWindowsAside {
public:
    OnTopWindowsAside();
    ~OnTopWindowsAside();
    OnTopWindowsAside(const OnTopWindowsAside &) = delete;
    OnTopWindowsAside &operator=(const OnTopWindowsAside &) = delete;

private:
    QList<QPointer<QWidget>> hidden_;
};
// The message box messageBox shows for a request, made but not shown: its buttons are Qt's
// standard buttons, in the language of Qt's translations in force.
std::unique_ptr<QMessageBox> makeMessageBox(const DialogRequest &request, QWidget *parent = nullptr);
// A plain message with an OK button (the program's title as caption).
void showMessage(const QString &text, QWidget *parent = nullptr);
// Yes/No question; true for Yes.
bool askYesNo(const QString &text, const QString &title = QString(), QWidget *parent = nullptr);

// File dialogs; an empty result means the user cancelled. The filter is given as
// "Description|pattern;pattern|Description|pattern". A save dialog asks before an existing
// file is replaced unless confirmOverwrite is false: a caller that still changes the name
// chosen asks about the name it writes.
QString openFileDialog(const QString &title, const QString &filter, const QString &dir = QString(),
                       QWidget *parent = nullptr);
QString saveFileDialog(const QString &title, const QString &filter, const QString &dir = QString(),
                       QWidget *parent = nullptr, bool confirmOverwrite = true);
QString directoryDialog(const QString &title, const QString &dir = QString(), QWidget *parent = nullptr);
bool fontDialog(QFont &font, const QString &title = QString(), QWidget *parent = nullptr);
// The colour dialog; false when cancelled, else color is the colour chosen.
bool colorDialog(QColor &color, const QString &title = QString(), QWidget *parent = nullptr);

// "Skin Files|*.qss|All|*" -> "Skin Files (*.qss);;All (*)".
QString qtFileFilter(const QString &filter);

} // namespace plat
