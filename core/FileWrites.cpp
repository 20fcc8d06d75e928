#include "core/FileWrites.h"

#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "platform/Dialogs.h"

QString FileNotWrittenText(const QString &path, const QString &why)
{
    return LangText("msgfilenotwritten", "The file %1 could not be written: %2. It keeps what it held before.").arg(path, why);
}

void SayFileNotWritten(const QString &path, const QString &why, QWidget *parent)
{
    WriteLog(QStringLiteral("ERROR %1 could not be written: %2").arg(path, why));
    plat::messageBox(FileNotWrittenText(path, why), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, parent);
}
