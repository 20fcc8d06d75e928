#pragma once
// The main window with a working database and the simulated probe, for the pages of zone
// diagnostics: pictures for template pages and templates stored directly.

#include "tests/device/WindowFixture.h"

#include <QByteArray>
#include <QSize>
#include <QVariantMap>

namespace zones {
class TemplateEditor;
class ZoneTestingPage;
} // namespace zones

namespace q7test {

class ZoneFixture : public WindowFixture {
protected:
    // A JPEG file's bytes: a picture of size filled with colour.
    static QByteArray jpeg(QSize size, QColor colour = QColor(0xee, 0xd6, 0xc0));
    // The same written to a file of the profile; answers its path.
    QString pictureFile(const QString &name, QSize size, QColor colour = QColor(0xee, 0xd6, 0xc0));

    // One row per page of a template written straight into DIAGNOSTICS, keys as given.
    struct Page {
        int id;
        QString points;
        QByteArray picture;
        bool nullPicture = false;
    };
    void storeTemplate(const QString &name, const QList<Page> &pages, int down = 50, int up = 65);

    zones::TemplateEditor &editor();
    zones::ZoneTestingPage &zonePage();
};

} // namespace q7test
