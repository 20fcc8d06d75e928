// The language menu entries of the main window.

#include "core/Form1.h"

#include "core/FileWrites.h"

#include "localisation/LanguageLoader.h"
#include "localisation/LocalisationForms.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

namespace lang {
void ConnectLanguageLoader(TForm1 *form);
}

void TForm1::connectLocalisation()
{
    lang::ConnectLanguageLoader(this);
}

void TForm1::Loadlanguages1Click()
{
    // The hold lives until the function returns, so it spans the modal dialog.
    const MeasuringRouteHold route(Measuring);
    // Without FormMain nothing opens.
    if (FormMain)
        FormMain->exec();
}

void TForm1::Editlanguage1Click()
{
    const MeasuringRouteHold route(Measuring);
    QFont font = EditFont;
    // A cancelled dialog leaves EditFont and Options.ini as they were.
    if (!plat::fontDialog(font, LangText("Font", "Font"), this))
        return;
    EditFont = font;
    plat::IniFile options(DataDir + QStringLiteral("/Options.ini"));
    // The charset written is EditFontCharset; the font dialog does not change it.
    if (!options.writeStrings(QStringLiteral("Font"), {{QStringLiteral("name"), font.family()},
                                                       {QStringLiteral("charset"), QString::number(EditFontCharset)},
                                                       {QStringLiteral("size"), QString::number(font.pointSize())}}))
        SayFileNotWritten(options.path(), options.errorString(), this);
    // The language is applied even when Options.ini could not be written, so the new font holds
    // for this session.
    ApplyLanguage(this);
}
