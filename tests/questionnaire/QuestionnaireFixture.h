#pragma once
// The main window on a fresh working database with a questionnaire of our own: a program
// folder whose Inquirer.ini defines twelve questions (the rest of it is the built program
// folder), English texts for all of them and German texts for all but the second.

#include "tests/support/AppFixture.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QVariant>

namespace q7test {

class QuestionnaireFixture : public AppFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    static void exec(const QString &sql, const QVariantList &params = {});
    static QVariant scalar(const QString &sql, const QVariantList &params = {});
    static QList<QVariantList> rows(const QString &sql, const QVariantList &params = {});
    // The first column of the first row as another connection sees it (what was committed).
    QVariant committed(const QString &sql, const QVariantList &params = {}) const;

    // A client (SEX "1" man, else woman), made the current client.
    static void addClient(const QString &code, const QString &sex = QStringLiteral("2"));
    // Enters the administration with the stored password (or, while none is set, with this
    // one typed twice).
    void enterAdministration(const QString &password);
    QStringList messages() const { return dialogs.messages(); }

    QTemporaryDir programFolder;
    QString languagesDir;
};

// The text of question n of the fixture in English ("Question n") and German ("Frage n").
QString englishQuestion(int n);
QString germanQuestion(int n);

} // namespace q7test
