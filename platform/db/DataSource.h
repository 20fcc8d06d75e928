#pragma once
// Data sources and the data-aware grid model of the data-set layer (namespace plat::db).
//
// A DataSource names the data set that views show and can switch them off (Enabled):
// while it is disabled the views attached to it show no rows and do not follow the data
// set, which is how bulk work (an import) runs without repainting grids row by row.
//
// TableModel shows the rows of a data source in a QTableView, read-only, reading rows
// lazily as the view scrolls. attachView() also ties the view's current row to the data
// set's cursor in both directions: a row chosen by the user moves the cursor (firing the
// scroll events, as clicking a data-aware grid does) and a cursor moved in code selects the
// row.
//
//   auto *model = new plat::db::TableModel(DataModule1->ClientDataSourse, view);
//   model->setColumns({"NAME", "SURNAME", "CODE_CLIENT"});
//   model->attachView(DBGrid1);

#include "platform/db/DataSet.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QTableView;

namespace plat::db {

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr) : QObject(parent) {}

    void setDataSet(DataSet *ds)
    {
        if (ds_ == ds)
            return;
        ds_ = ds;
        emit changed();
    }
    DataSet *dataSet() const { return ds_; }

    void setEnabled(bool on)
    {
        if (enabled_ == on)
            return;
        enabled_ = on;
        emit changed();
    }
    bool Enabled() const { return enabled_; }

signals:
    void changed(); // another data set, or switched on or off

private:
    QPointer<DataSet> ds_;
    bool enabled_ = true;
};

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(DataSource *source, QObject *parent = nullptr);

    // The fields shown, in order (empty: every field of the data set).
    void setColumns(const QStringList &fieldNames);
    // Column titles (default: the field names).
    void setColumnTitle(int column, const QString &title);

    // Shows the model in view and links the view's current row with the cursor.
    void attachView(QTableView *view);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column title (as setColumnTitle; the language loader sets the titles this way).
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    DataSet *live() const; // the data set when shown (source enabled and data set open)
    void rebind();
    void resetAll();
    void resolveColumns();
    void syncSelection();
    void onViewRowChanged(int row);

    QPointer<DataSource> source_;
    QPointer<DataSet> bound_;
    QList<QMetaObject::Connection> links_;
    QStringList wanted_;
    QList<int> cols_;         // data-set column per model column
    QStringList titles_;
    int rows_ = 0;
    QPointer<QTableView> view_;
    bool syncing_ = false;
};

} // namespace plat::db
