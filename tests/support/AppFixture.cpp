#include "tests/support/AppFixture.h"

#include "core/DataModule1.h"
#include "core/SharedTypes.h"
#include "tests/support/DbSupport.h"
#include "core/SessionLog.h"
#include "platform/Clock.h"

#include <QApplication>

namespace q7test {

void AppFixture::SetUp()
{
    plat::setShellHook([this](const plat::ShellRequest &r) {
        shellRequests.append(r);
        return true;
    });
}

void AppFixture::TearDown()
{
    DestroyApplicationForms();
    CloseLog();
    plat::setShellHook({});
    plat::Clock::reset();
    qApp->setStyleSheet(QString());
}

void AppFixture::createForms()
{
    CreateApplicationForms();
}

void AppFixture::showMainWindow()
{
    Form1->show();
    QApplication::processEvents();
}

void AppFixture::sql(const QString &text, const QVariantList &params)
{
    DataModule1->IBSQL1->setSql(text);
    DataModule1->IBSQL1->ExecQuery(params);
    DataModule1->IBTransaction1->CommitRetaining();
}

QList<QVariantList> AppFixture::rows(const QString &select, const QVariantList &params)
{
    plat::db::Query q;
    q.setDatabase(DataModule1->IBDatabase1);
    q.setSql(select);
    q.setParams(params);
    q.Open();
    return readRows(q);
}

QVariant AppFixture::scalar(const QString &select, const QVariantList &params)
{
    plat::db::Query *q = DataModule1->IBSQL1;
    q->setSql(select);
    q->ExecQuery(params);
    const QVariant v = q->IsEmpty() ? QVariant() : q->Fields(0).value();
    q->Close();
    return v;
}

void AppFixture::insertTest(int key, const QString &client, const QDateTime &when, const std::array<int, 24> &values)
{
    QString cols, marks;
    QVariantList params{key, client, when};
    for (size_t i = 0; i < kTestLayout.size(); ++i) {
        cols += QStringLiteral(", ") + QLatin1String(kTestLayout[i]);
        marks += QStringLiteral(", ?");
        params << values[i];
    }
    sql(QStringLiteral("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE") + cols + QStringLiteral(") VALUES (?, ?, ?") +
            marks + u')',
        params);
}

void AppFixture::insertTest(int key, const QString &client, const QDateTime &when, int everyValue)
{
    std::array<int, 24> values;
    values.fill(everyValue);
    insertTest(key, client, when, values);
}

QStringList AppFixture::logLines(bool withMonitor) const
{
    QStringList out;
    const QList<QByteArray> lines = readFile(SessionLogPath()).split('\n');
    for (QByteArray l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
        const qsizetype close = l.indexOf("] ");
        if (!l.startsWith('[') || close <= 0)
            continue;
        const QString text = QString::fromUtf8(l.mid(close + 2));
        if (withMonitor || !text.startsWith(QLatin1String("SQLMonitor: ")))
            out.append(text);
    }
    return out;
}

} // namespace q7test
