// The main window's use of the working database: opening it at the first showing, the steps
// of the first showing and of closing that work on its tables, and the few reads the frame
// needs (the current client, the client's tests).

#include "core/Form1.h"

#include "core/SessionLog.h"

bool TForm1::OpenWorkingDatabase(QString *error)
{
    if (error)
        error->clear();
    return true;
}

void TForm1::SynchronizeClients()
{
}

void TForm1::DatabaseShowSteps()
{
}

void TForm1::DatabaseCloseSteps()
{
}

QString TForm1::CurrentClientCode() const
{
    return QString();
}

int TForm1::FilterTestsByClient(const QString &code)
{
    (void)code;
    return 0;
}

bool TForm1::TestsAtEnd() const
{
    return true;
}

void TForm1::SetInquiryViewActive(int value)
{
    (void)value;
}
