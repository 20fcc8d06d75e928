#pragma once
// The saved photo-point templates in DIAGNOSTICS, one row per page, and the picture rule
// of a page.
//
// A template is every row with its name, its pages in key order (keys come from
// SP_GEN_CLIENTS_ID, which only grows, and a save draws them in page order). Names are
// stored without leading and trailing blanks and looked up the same way; every name
// reaches the database as a bound value. Zone testing reads templates here; the template
// editor writes them here and keeps its working copy in BUFER1.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace plat::db {
class Database;
class Transaction;
class StoredProc;
class Query;
} // namespace plat::db

namespace zones {

// A PICTURE value: NULL, or the bytes of a picture file (possibly none).
struct PictureValue {
    bool isNull = true;
    QByteArray bytes;
};

// A saved page without its picture.
struct TemplatePage {
    int id = 0;
    int down = 50;
    int up = 65;
    QString points;
};

// A page to be saved: its picture and its points.
struct PageContent {
    PictureValue picture;
    QString points;
};

// The picture of a page: NULL shows "hands.jpg" of the data folder, an empty value no
// picture, anything else is decoded. A picture that cannot be read writes logPrefix and
// the reason to the session log and gives no picture.
QImage LoadTemplatePicture(const PictureValue &value, const QString &dataDir, const QString &logPrefix);

// The picture file chosen in the picture dialog as PICTURE holds it (NULL when it does
// not exist).
PictureValue PictureFile(const QString &path);

class TemplateStore {
public:
    // keys: the key procedure (SP_GEN_CLIENTS_ID) with its output parameter ID.
    TemplateStore(plat::db::Database *db, plat::db::Transaction *tr, plat::db::StoredProc *keys);

    // The names of the saved templates, each once, in the order of their first rows.
    QStringList Names();
    // The pages of a template in key order.
    QList<TemplatePage> Pages(const QString &name);
    PictureValue Picture(int pageId);
    // A template of this name is saved.
    bool Exists(const QString &name);

    // One step, all or nothing, committed retaining: the rows of `replaced` are deleted
    // (none when it is empty), then one row per page is appended under name with the two
    // thresholds, keys drawn in page order (a key in use is passed over). name is stored
    // trimmed.
    void Save(const QString &replaced, const QString &name, int down, int up, const QList<PageContent> &pages);
    // Deletes every row of the template, committed retaining.
    void Delete(const QString &name);
    // Copies page pageId (picture and points) into BUFER1 as row bufferId.
    void CopyPageToBuffer(int pageId, int bufferId);

private:
    int newKey();
    void exec(const QString &sql, const QVariantList &params);
    // q set to sql on the working transaction and opened.
    void open(plat::db::Query &q, const QString &sql, const QVariantList &params = {});
    plat::db::Database *db_;
    plat::db::Transaction *tr_;
    plat::db::StoredProc *keys_;
};

// The templates of the working database (DataModule1).
TemplateStore WorkingTemplates();
// Their names (none while the working database is not connected).
QStringList SavedTemplateNames();

} // namespace zones
