/*
 * Builds a test fixture around the real main window with a questionnaire of its own. SetUp fixes
 * the clock and makes a temporary program folder that links the built folder's files and holds a
 * twelve-question Inquirer.ini. It also writes English and German language files, then creates the
 * forms and shows the window; TearDown points the program back at the built folder. The query
 * helpers share DataModule1's IBSQL1 query and transaction, while committed() opens a separate
 * connection that sees only committed rows. addClient and enterAdministration drive the data
 * module and Form1 as a user would.
 */
#include "tests/questionnaire/QuestionnaireFixture.h"

#include "core/DataModule1.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace q7test {

// Matches the text SetUp writes under key QuestionN into default.lang, so for n = 3 a test expects
// "Question 3".
QString englishQuestion(int n)
{
    return QStringLiteral("Question %1").arg(n);
}

// Matches Deutsch.lang for every n except 2, the one key SetUp leaves out of that file.
QString germanQuestion(int n)
{
    return QStringLiteral("Frage %1").arg(n);
}

namespace {

// Twelve questions. Question 1 and 2 carry lists and presets; 3 names points and colours
// that do not exist; the others only their meridian and energy.
QByteArray inquirerIni()
{
    // Each counted question has a QuestionN section. Every list value separates its items with #
    // and ends with &, and questions 1 to 3 give colours and needles as point/value pairs.
    QByteArray ini = "[count]\r\ncount=12\r\n";
    ini += "[Question1]\r\nMeridian=MERIDIAN_A#MERIDIAN_C&\r\nEnergy=1#4&\r\nSide=\r\nPower=\r\n"
           "Color=A9#Red#E11#Green&\r\nNeedle=A9#1#E11#2&\r\n";
    ini += "[Question2]\r\nMeridian=MERIDIAN_B&\r\nEnergy=2&\r\nSide=L\r\nPower=X\r\n"
           "Color=A9#Brown&\r\nNeedle=A9#3#E11#3#H10#1&\r\n";
    ini += "[Question3]\r\nMeridian=MERIDIAN_D&\r\nEnergy=3&\r\nSide=LP\r\nPower=O\r\n"
           "Color=Z99#Red#E4#Blue#B1#Black&\r\nNeedle=Q1#1#B1#7&\r\n";
    // Questions 4 to 12 take meridian letter i - 1 counted from A, so question 4 gets MERIDIAN_D
    // and question 12 MERIDIAN_L, all with energy 5.
    for (int i = 4; i <= 12; ++i)
        ini += QStringLiteral("[Question%1]\r\nMeridian=MERIDIAN_%2&\r\nEnergy=5&\r\n").arg(i).arg(QChar(u'A' + i - 1)).toLatin1();
    return ini;
}

} // namespace

void QuestionnaireFixture::SetUp()
{
    AppFixture::SetUp();
    // A fixed date and time, so every date the program reads is the same on each run.
    plat::Clock::set(QDateTime(QDate(2026, 12, 11), QTime(10, 0)));
    // The program folder: the built one, with our Inquirer.ini.
    const QDir built(programDir());
    // Every entry of the built program folder except Inquirer.ini is linked into the temporary
    // folder. The program still finds its other files there, while Inquirer.ini is a real file
    // written below.
    for (const QFileInfo &fi : built.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (fi.fileName() != QLatin1String("Inquirer.ini"))
            QFile::link(fi.absoluteFilePath(), programFolder.filePath(fi.fileName()));
    }
    ASSERT_TRUE(writeFile(programFolder.filePath("Inquirer.ini"), inquirerIni()));
    // From here the program takes its folder from programFolder; TearDown restores programDir().
    plat::setProgramDir(programFolder.path());

    // The language files of the data folder (the first run copies none over them).
    languagesDir = profile.dataDir() + QStringLiteral("/languages");
    QByteArray english = "[settings]\r\nname=English\r\n[language]\r\n";
    QByteArray german = "[settings]\r\nname=Deutsch\r\n[language]\r\n";
    for (int i = 1; i <= 12; ++i) {
        english += QStringLiteral("Question%1=%2\r\n").arg(i).arg(englishQuestion(i)).toUtf8();
        if (i != 2)
            german += QStringLiteral("Question%1=%2\r\n").arg(i).arg(germanQuestion(i)).toUtf8();
    }
    ASSERT_TRUE(writeFile(languagesDir + QStringLiteral("/default.lang"), english));
    ASSERT_TRUE(writeFile(languagesDir + QStringLiteral("/Deutsch.lang"), german));

    // The ini and language files are in place before the forms are created, and the assertion
    // checks that the questionnaire table is open once the window shows.
    createForms();
    showMainWindow();
    ASSERT_TRUE(DataModule1->Inquirer1Table->Active());
}

void QuestionnaireFixture::TearDown()
{
    AppFixture::TearDown();
    plat::setProgramDir(programDir());
}

void QuestionnaireFixture::exec(const QString &sql, const QVariantList &params)
{
    DataModule1->IBSQL1->setSql(sql);
    DataModule1->IBSQL1->ExecQuery(params);
    // CommitRetaining commits but keeps the transaction open, so the data module's datasets keep
    // working and committed() can see the change.
    DataModule1->IBTransaction1->CommitRetaining();
}

QVariant QuestionnaireFixture::scalar(const QString &sql, const QVariantList &params)
{
    const QList<QVariantList> r = rows(sql, params);
    // An empty result gives an invalid QVariant, and so does a SQL NULL in the first column.
    return r.isEmpty() ? QVariant() : r.first().value(0);
}

QList<QVariantList> QuestionnaireFixture::rows(const QString &sql, const QVariantList &params)
{
    plat::db::Query *q = DataModule1->IBSQL1;
    q->setSql(sql);
    q->ExecQuery(params);
    QList<QVariantList> out;
    // Each value arrives as a string whatever the column type, an integer 5 as "5", with SQL NULL
    // as an invalid QVariant. The query is closed before returning.
    for (; !q->Eof(); q->Next()) {
        QVariantList row;
        for (int c = 0; c < q->FieldCount(); ++c)
            row << (q->Fields(c).isNull() ? QVariant() : QVariant(q->Fields(c).asString()));
        out << row;
    }
    q->Close();
    return out;
}

// Uses a connection and transaction of its own, logged in as SYSDBA with an empty password, so it
// never sees rows the data module has not committed yet.
QVariant QuestionnaireFixture::committed(const QString &sql, const QVariantList &params) const
{
    plat::db::Database db;
    db.setDatabaseName(profile.dataDir() + QStringLiteral("/BASE.fdb"));
    db.setLogin(QStringLiteral("SYSDBA"), QString());
    plat::db::Transaction tr;
    tr.setDefaultDatabase(&db);
    db.setDefaultTransaction(&tr);
    db.Open();
    plat::db::Query q;
    q.setDatabase(&db);
    q.setSql(sql);
    q.setParams(params);
    q.Open();
    const QVariant v = q.IsEmpty() || q.Fields(0).isNull() ? QVariant() : QVariant(q.Fields(0).asString());
    q.Close();
    tr.Commit();
    db.Close();
    return v;
}

void QuestionnaireFixture::addClient(const QString &code, const QString &sex)
{
    exec(QStringLiteral("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, DATECREATE) "
                        "VALUES (?, 'Anna', 'Berger', '1971-03-14', ?, '2024-01-01')"),
         {code, sex});
    // Refresh makes the table see the committed row, and Locate makes it the current client.
    DataModule1->ClientIBTable->Refresh();
    DataModule1->ClientIBTable->Locate(QStringLiteral("CODE_CLIENT"), {code});
}

void QuestionnaireFixture::enterAdministration(const QString &password)
{
    Form1->Inquireradministration1Click();
    ctl<QLineEdit>("spSkinPasswordEdit1_L")->setText(password);
    ctl<QLineEdit>("RepeatPasswordEdit1")->setText(password);
    Form1->spSkinButton7_LClick();
}

} // namespace q7test
