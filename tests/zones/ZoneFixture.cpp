/*
 * Builds the fixtures for zone tests: JPEG bytes made in memory, picture files in the profile
 * folder, template pages inserted as raw DIAGNOSTICS rows, and the two zone pages reached through
 * Form1.
 */
#include "tests/zones/ZoneFixture.h"

#include "core/DataModule1.h"
#include "zones/TemplateEditor.h"
#include "zones/ZoneTesting.h"

#include <QBuffer>
#include <QImage>

namespace q7test {

QByteArray ZoneFixture::jpeg(QSize size, QColor colour)
{
    // Format_RGB32 with a single fill gives a uniform picture, so its decoded size is exactly the
    // size asked for.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded as JPEG at quality 90 into the buffer, which grows bytes in place.
    image.save(&buffer, "JPG", 90);
    return bytes;
}

QString ZoneFixture::pictureFile(const QString &name, QSize size, QColor colour)
{
    // The file is placed directly in the profile folder, and the same path is returned to the
    // caller.
    const QString path = profile.path() + u'/' + name;
    writeFile(path, jpeg(size, colour));
    return path;
}

void ZoneFixture::storeTemplate(const QString &name, const QList<Page> &pages, int down, int up)
{
    for (const Page &p : pages) {
        // Each page becomes one row, and every row shares name, down and up; nullPicture stores
        // SQL NULL in place of the bytes.
        sql(QStringLiteral("INSERT INTO DIAGNOSTICS (ID, NAME, DOWN, UP, PICTURE, POINTS) VALUES (?, ?, ?, ?, ?, ?)"),
            {p.id, name, down, up, p.nullPicture ? QVariant() : QVariant(p.picture), p.points});
    }
}

zones::TemplateEditor &ZoneFixture::editor()
{
    return Form1->TemplateEditor();
}

zones::ZoneTestingPage &ZoneFixture::zonePage()
{
    return Form1->ZoneTestingPage();
}

} // namespace q7test
