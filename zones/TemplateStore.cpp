/*
 * Reads and writes the saved photo-point templates in DIAGNOSTICS, one row per page, and turns a
 * stored PICTURE value into an image. Every statement goes through a fresh query on the working
 * transaction passed to TemplateStore, so reads see that transaction's uncommitted work. Save and
 * Delete are the only methods that commit. CopyPageToBuffer leaves committing to its caller.
 */
#include "zones/TemplateStore.h"

#include "core/DataModule1.h"
#include "core/SessionLog.h"
#include "platform/db/Db.h"

#include <QFile>
#include <QSet>

namespace zones {

QImage LoadTemplatePicture(const PictureValue &value, const QString &dataDir, const QString &logPrefix)
{
    QImage image;
    // A NULL picture falls back to hands.jpg of the data folder. If that file cannot be loaded,
    // the log line is written and the empty image is returned anyway.
    if (value.isNull) {
        const QString path = dataDir + QStringLiteral("/hands.jpg");
        if (!image.load(path))
            WriteLog(logPrefix + QStringLiteral("Cannot open file \"%1\"").arg(path));
        return image;
    }
    // An empty value means "no picture" and is not logged.
    if (value.bytes.isEmpty())
        return image;
    // JPG is tried first, then the format is detected from the bytes. Only when both fail is the
    // error logged.
    if (!image.loadFromData(value.bytes, "JPG") && !image.loadFromData(value.bytes)) {
        WriteLog(logPrefix + QStringLiteral("JPEG error: the picture cannot be read"));
        return QImage();
    }
    return image;
}

PictureValue PictureFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives the default PictureValue, which is NULL, so the page
    // later shows hands.jpg. An empty file gives non-NULL empty bytes, so the page shows no
    // picture.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return {false, f.readAll()};
}

TemplateStore::TemplateStore(plat::db::Database *db, plat::db::Transaction *tr, plat::db::StoredProc *keys)
    : db_(db), tr_(tr), keys_(keys)
{
}

void TemplateStore::exec(const QString &sql, const QVariantList &params)
{
    plat::db::Query q;
    q.setDatabase(db_);
    q.setTransaction(tr_);
    q.setSql(sql);
    q.ExecQuery(params);
}

void TemplateStore::open(plat::db::Query &q, const QString &sql, const QVariantList &params)
{
    q.setDatabase(db_);
    q.setTransaction(tr_);
    q.setSql(sql);
    // Parameters are bound only when some are given, so parameterless statements are opened as
    // they are.
    if (!params.isEmpty())
        q.setParams(params);
    q.Open();
}

QStringList TemplateStore::Names()
{
    plat::db::Query q;
    open(q, QStringLiteral("SELECT NAME FROM DIAGNOSTICS ORDER BY ID"));
    // Names are compared after trimming. Rows ID 3 "A ", 5 "B", 7 "A" give ["A", "B"].
    QStringList names;
    QSet<QString> seen;
    for (; !q.Eof(); q.Next()) {
        const QString n = q.Fields(0).asString().trimmed();
        if (!seen.contains(n)) {
            seen.insert(n);
            names.append(n);
        }
    }
    return names;
}

QList<TemplatePage> TemplateStore::Pages(const QString &name)
{
    plat::db::Query q;
    open(q, QStringLiteral("SELECT ID, DOWN, UP, POINTS FROM DIAGNOSTICS WHERE TRIM(NAME) = ? ORDER BY ID"),
         {name.trimmed()});
    QList<TemplatePage> pages;
    for (; !q.Eof(); q.Next()) {
        TemplatePage p;
        p.id = q.Fields(0).asInteger();
        p.down = q.Fields(1).asInteger();
        p.up = q.Fields(2).asInteger();
        p.points = q.Fields(3).asString();
        pages.append(p);
    }
    return pages;
}

bool TemplateStore::Exists(const QString &name)
{
    plat::db::Query q;
    open(q, QStringLiteral("SELECT FIRST 1 ID FROM DIAGNOSTICS WHERE TRIM(NAME) = ?"), {name.trimmed()});
    return !q.IsEmpty();
}

PictureValue TemplateStore::Picture(int pageId)
{
    plat::db::Query q;
    open(q, QStringLiteral("SELECT PICTURE FROM DIAGNOSTICS WHERE ID = ?"), {pageId});
    // A missing row and a NULL column both give the default, which is NULL.
    if (q.IsEmpty() || q.Fields(0).isNull())
        return {};
    return {false, q.Fields(0).asBytes()};
}

void TemplateStore::Save(const QString &replaced, const QString &name, int down, int up,
                         const QList<PageContent> &pages)
{
    // The savepoint makes the delete and all inserts one step. On any exception the rows go back
    // to their state before the save and the exception is passed on, so CommitRetaining is not
    // reached.
    exec(QStringLiteral("SAVEPOINT TEMPLATE_SAVE"), {});
    try {
        // When replaced equals name, the old pages are dropped before the new ones are written, so
        // a template is overwritten rather than doubled.
        if (!replaced.trimmed().isEmpty())
            exec(QStringLiteral("DELETE FROM DIAGNOSTICS WHERE TRIM(NAME) = ?"), {replaced.trimmed()});
        for (const PageContent &page : pages) {
            // Keys are drawn inside the loop, so pages get increasing keys in list order; Pages
            // reads them back in that order.
            const int id = newKey();
            exec(QStringLiteral("INSERT INTO DIAGNOSTICS (ID, NAME, DOWN, UP, PICTURE, POINTS) VALUES (?, ?, ?, ?, ?, ?)"),
                 {id, name.trimmed(), down, up, page.picture.isNull ? QVariant() : QVariant(page.picture.bytes),
                  page.points});
        }
        exec(QStringLiteral("RELEASE SAVEPOINT TEMPLATE_SAVE"), {});
    } catch (...) {
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT TEMPLATE_SAVE"), {});
        throw;
    }
    tr_->CommitRetaining();
}

int TemplateStore::newKey()
{
    // The key procedure is shared with the client codes; a key that rows brought in from
    // elsewhere already use is passed over.
    plat::db::Query used;
    used.setDatabase(db_);
    used.setTransaction(tr_);
    used.setSql(QStringLiteral("SELECT ID FROM DIAGNOSTICS WHERE ID = ?"));
    for (;;) {
        keys_->ExecProc();
        const int id = keys_->ParamByName(QStringLiteral("ID")).asInteger();
        // The query is closed before rebinding so that each drawn key is looked up afresh. The
        // loop ends at the first key with no row.
        used.Close();
        used.setParams({id});
        used.Open();
        if (used.IsEmpty())
            return id;
    }
}

void TemplateStore::Delete(const QString &name)
{
    exec(QStringLiteral("DELETE FROM DIAGNOSTICS WHERE TRIM(NAME) = ?"), {name.trimmed()});
    tr_->CommitRetaining();
}

void TemplateStore::CopyPageToBuffer(int pageId, int bufferId)
{
    // Nothing is inserted when pageId has no row. The caller must commit or roll back this insert.
    exec(QStringLiteral("INSERT INTO BUFER1 (ID, PICTURE, POINTS) SELECT ?, PICTURE, POINTS FROM DIAGNOSTICS WHERE ID = ?"),
         {bufferId, pageId});
}

TemplateStore WorkingTemplates()
{
    return TemplateStore(DataModule1->IBDatabase1, DataModule1->IBTransaction1, DataModule1->IBStoredProc1);
}

QStringList SavedTemplateNames()
{
    // Without a connected working database the list is empty instead of querying.
    if (!DataModule1 || !DataModule1->IBDatabase1->Connected())
        return {};
    return WorkingTemplates().Names();
}

} // namespace zones
