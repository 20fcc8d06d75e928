#pragma once
// The about box.

#include "core/FormOnFirstUse.h"
#include "ui_Form2.h"

#include <QDialog>

// The [About] texts of the options file.
struct AboutTexts {
    QString name, phone1, phone2, email, webSite;
};

class TForm2 : public QDialog, private Ui::AboutBox {
    Q_OBJECT
public:
    // Shows the [About] texts stored last (the box is made on first use).
    explicit TForm2(QWidget *parent = nullptr);

    // Keeps the [About] texts read at the main window's first showing: the box shows them
    // (and the maker's address behind the link label) from now on, made or not yet.
    static void StoreAboutTexts(const AboutTexts &texts);

    // The texts of the options file's [About] section.
    void SetAboutTexts(const QString &name, const QString &phone1, const QString &phone2, const QString &email,
                       const QString &webSite);
    // The maker's web address behind the link label.
    void SetMakerAddress(const QString &url);
    QString MakerAddress() const { return makerAddress_; }

    void spSkinStdLabel2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString makerAddress_;
};

extern FormOnFirstUse<TForm2> Form2;
