/*
 * Builds what the user is told about files that could not be written or are too large, each text
 * in the current language through LangText. SayFileNotWritten logs an ERROR line and then shows an
 * error box. SayIfSettingsFileTooLarge asks plat::IniFile whether the file is over the limit and,
 * if so, logs and warns. During static initialisation, FileWriteRefusedReason is installed as
 * IniFile's refusal-reason callback, so IniFile's refusals also read in the language.
 */
#include "core/FileWrites.h"

#include "core/LanguageTexts.h"
#include "core/SessionLog.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

#include <QFileInfo>

namespace {

// Every refusal of an INI file's writer says its reason in the language (the platform layer
// has only an English one).
[[maybe_unused]] const bool tooLargeReasonInstalled = [] {
    // Runs once during static initialisation; the bool exists only so that the lambda is called.
    plat::IniFile::setRefusalReason(FileWriteRefusedReason);
    return true;
}();

} // namespace

QString FileNotWrittenText(const QString &path, const QString &why)
{
    return LangText("msgfilenotwritten", "The file %1 could not be written: %2. It keeps what it held before.").arg(path, why);
}

void SayFileNotWritten(const QString &path, const QString &why, QWidget *parent)
{
    WriteLog(QStringLiteral("ERROR %1 could not be written: %2").arg(path, why));
    plat::messageBox(FileNotWrittenText(path, why), QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Error, parent);
}

QString FileWriteRefusedReason(plat::IniFile::Refusal refusal, const QString &codePage, const QString &letters)
{
    // The limit in whole KB by truncating division; for instance, a limit of 1048576 bytes gives
    // 1024.
    const qint64 kb = plat::IniFile::kMaxFileBytes / 1024;
    switch (refusal) {
    case plat::IniFile::Refusal::TooLarge:
        return LangText("FileTooLargeReason", "the file is larger than %1 KB and was not read").arg(kb);
    case plat::IniFile::Refusal::WouldBeTooLarge:
        return LangText("FileWouldBeTooLarge", "the file would be larger than %1 KB, which is more than is read").arg(kb);
    case plat::IniFile::Refusal::NotInCodePage:
        return LangText("LettersNotInCodePage", "the file's code page %1 has no letter for %2").arg(codePage, letters);
    }
    // Reached only for a value outside the three listed refusals; it gives an empty reason.
    return {};
}

bool SayIfSettingsFileTooLarge(const QString &path, QWidget *parent)
{
    // A small file returns false at once, with nothing logged or shown.
    if (!plat::IniFile(path).tooLarge())
        return false;
    const QString text = LangText("SettingsFileTooLarge",
                                  "The settings file %1 is %2 KB, larger than %3 KB: it was not read. Q7 works with its "
                                  "default settings (language, window title, login, proxy and server), and no setting "
                                  "can be saved until the file is mended or removed.")
                             .arg(path)
                             .arg(WholeKb(QFileInfo(path).size()))
                             .arg(plat::IniFile::kMaxFileBytes / 1024);
    WriteLog(QStringLiteral("ERROR ") + text);
    plat::messageBox(text, QStringLiteral("Q7"), plat::MsgButtons::Ok, plat::MsgIcon::Warning, parent);
    return true;
}
