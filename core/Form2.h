#pragma once
// The about box.

#include "ui_Form2.h"

#include <QDialog>

class TForm2 : public QDialog, private Ui::AboutBox {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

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

extern TForm2 *Form2;
