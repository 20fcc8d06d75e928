#pragma once
// What the treatment tests share: the 24 values of a test, and clients and tests written into
// the working database of the main window (with bound values, committed at once).

#include "core/DataModule1.h"
#include "core/SharedTypes.h"
#include "evaluation/TestStatistics.h"

#include <QDateTime>
#include <QVariant>
#include <gtest/gtest.h>

namespace treattest {

// 24 values in TestLayout order, all v.
inline eval::TestValueArray all(int v)
{
    eval::TestValueArray a;
    a.fill(v);
    return a;
}

// The TestLayout position of a meridian letter on a side.
inline size_t at(char letter, bool left)
{
    for (size_t i = 0; i < 12; ++i) {
        if (kTestLayoutMeridians[i] == letter)
            return left ? i : 12 + i;
    }
    ADD_FAILURE() << letter;
    return 0;
}

inline void sql(const QString &text, const QVariantList &params = {})
{
    DataModule1->IBSQL1->setSql(text);
    DataModule1->IBSQL1->ExecQuery(params);
    DataModule1->IBTransaction1->CommitRetaining();
}

inline void addClient(const QString &code)
{
    sql("INSERT INTO CLIENTS (CODE_CLIENT, NAME, SURNAME, BIRTHDAY, SEX, FOTO, DATECREATE) "
        "VALUES (?, 'N', 'S', DATE '1970-01-01', '2', '0', CURRENT_DATE)",
        {code});
}

inline void addTest(int key, const QString &client, const QDateTime &date, const eval::TestValueArray &values = all(100),
                    const QVariant &typeZone = QVariant())
{
    QString cols, marks;
    QVariantList params{key, client, date, typeZone};
    for (size_t i = 0; i < kTestLayout.size(); ++i) {
        cols += QStringLiteral(", ") + QLatin1String(kTestLayout[i]);
        marks += QStringLiteral(", ?");
        params.append(values[i]);
    }
    sql("INSERT INTO TESTS (CODE_TEST, CODE_CLIENT, TEST_DATE, TYPEZONE" + cols + ") VALUES (?, ?, ?, ?" + marks + ")",
        params);
}

} // namespace treattest
