#pragma once
// Fixture tests for the evaluation tests.

#include "evaluation/TestStatistics.h"

#include <QDateTime>

namespace evaltest {

// All 24 values v.
inline eval::TestValueArray allValues(int v)
{
    eval::TestValueArray a;
    a.fill(v);
    return a;
}

inline eval::StoredTest storedTest(int code, const eval::TestValueArray &values, int day = 1)
{
    return eval::StoredTestOf(code, QDateTime(QDate(2024, 3, day), QTime(10, 0)), values);
}

} // namespace evaltest
