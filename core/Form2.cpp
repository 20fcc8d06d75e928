/*
 * Shows the About dialog, made on first use through Form2. The about texts are kept in one static
 * slot. Texts stored before the dialog exists are applied when it is built, and texts stored later
 * are also pushed into an existing dialog. Clicking the underlined address label opens that
 * address with the system shell.
 */
#include "core/Form2.h"

#include "platform/Process.h"

#include <QMouseEvent>

#include <optional>

FormOnFirstUse<TForm2> Form2("Form2");

namespace {
std::optional<AboutTexts> &storedAbout()
{
    // This is a function-local static, made on the first call and shared by the store and the
    // constructor.
    static std::optional<AboutTexts> texts;
    return texts;
}
} // namespace

void TForm2::StoreAboutTexts(const AboutTexts &texts)
{
    storedAbout() = texts;
    if (TForm2 *box = Form2.existing()) {
        box->SetAboutTexts(texts.name, texts.phone1, texts.phone2, texts.email, texts.webSite);
        box->SetMakerAddress(texts.webSite);
    }
}

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    QFont bold = spSkinStdLabel2->font();
    bold.setBold(true);
    bold.setUnderline(true);
    spSkinStdLabel2->setFont(bold);
    spSkinStdLabel2->installEventFilter(this);
    // Applies texts stored before this dialog was built.
    if (const auto &t = storedAbout()) {
        SetAboutTexts(t->name, t->phone1, t->phone2, t->email, t->webSite);
        SetMakerAddress(t->webSite);
    }
}

void TForm2::SetAboutTexts(const QString &name, const QString &phone1, const QString &phone2, const QString &email,
                           const QString &webSite)
{
    spSkinStdLabel13->setText(name);
    // Both phone numbers share one label, for example "111   ,  222".
    spSkinStdLabel14->setText(phone1 + QStringLiteral("   ,  ") + phone2);
    spSkinStdLabel15->setText(email);
    spSkinStdLabel16->setText(webSite);
}

void TForm2::SetMakerAddress(const QString &url)
{
    // The web site doubles as the address the label opens.
    makerAddress_ = url;
    spSkinStdLabel2->setText(url);
}

void TForm2::spSkinStdLabel2Click()
{
    if (!makerAddress_.isEmpty())
        plat::shellOpen(makerAddress_);
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // A mouse release on the address label counts as a click and is consumed. Other events go to
    // the base filter.
    if (watched == spSkinStdLabel2 && event->type() == QEvent::MouseButtonRelease) {
        spSkinStdLabel2Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
