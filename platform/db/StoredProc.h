#pragma once
// Stored procedures of the data-set layer (namespace plat::db).
//
//   IBStoredProc1->ExecProc();                          // EXECUTE PROCEDURE SP_GEN_CLIENTS_ID
//   QString code = "Q7" + IBStoredProc1->ParamByName("ID").asString();

#include "platform/db/DataSet.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

namespace plat::db {

class StoredProc : public QObject, protected detail::FieldOwner {
    Q_OBJECT
public:
    explicit StoredProc(QObject *parent = nullptr);
    ~StoredProc() override;

    void setDatabase(Database *db);
    Database *database() const { return db_; }
    void setTransaction(Transaction *tr) { tr_ = tr; } // default: the database's default
    Transaction *transaction() const;

    void setStoredProcName(const QString &name); // upper-cased
    QString storedProcName() const { return name_; }

    // Runs EXECUTE PROCEDURE with the input values (bound as parameters), starting the
    // transaction when needed. The output parameters are then read with ParamByName.
    // Throws Error.
    void ExecProc(const QVariantList &inputs = {});
    // An output parameter of the last ExecProc (case-insensitive). Throws Error when there
    // is none of that name.
    Field ParamByName(const QString &name);
    QStringList outputNames() const;

protected:
    const detail::Column &fieldColumn(int col) const override;
    QVariant fieldValue(int col) const override;
    QString fieldText(int col) const override;
    qint64 fieldInt(int col) const override;
    double fieldDouble(int col) const override;
    QDateTime fieldDateTime(int col) const override;
    QByteArray fieldBytes(int col) const override;
    bool fieldIsNull(int col) const override;
    void setFieldValue(int col, const QVariant &v) override;

private:
    QPointer<Database> db_;
    QPointer<Transaction> tr_;
    QString name_;
    std::unique_ptr<detail::Statement> st_;
    int inputs_ = -1;
    QByteArray output_;
};

} // namespace plat::db
