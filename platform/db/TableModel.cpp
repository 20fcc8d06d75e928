/*
 * Shows the data set of a DataSource as a read-only table model for a QTableView. rebind connects
 * to the data set's signals, which keep the row count rows_ in step with inserts, removals and
 * fetched rows, and falls back to a full reset whenever a signal does not fit the rows shown. The
 * columns shown come from wanted_ (or every field) resolved to field indices in cols_. The view's
 * current row and the data set's current record are kept in step both ways, with syncing_ stopping
 * each move from echoing back.
 */
#include "platform/db/DataSource.h"

#include "platform/Dialogs.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTableView>

namespace plat::db {

TableModel::TableModel(DataSource *source, QObject *parent) : QAbstractTableModel(parent), source_(source)
{
    if (source_)
        connect(source_, &DataSource::changed, this, &TableModel::rebind);
    rebind();
}

DataSet *TableModel::live() const
{
    // Every reader goes through this, so a disabled source or a closed data set shows as an empty
    // model.
    if (!source_ || !source_->Enabled() || !bound_ || !bound_->Active())
        return nullptr;
    return bound_;
}

void TableModel::rebind()
{
    // The old data set's connections go first, so its signals no longer change rows_.
    for (const QMetaObject::Connection &c : std::as_const(links_))
        disconnect(c);
    links_.clear();
    bound_ = source_ ? source_->dataSet() : nullptr;
    if (bound_ && source_->Enabled()) {
        DataSet *ds = bound_;
        links_ << connect(ds, &DataSet::dataReset, this, &TableModel::resetAll);
        links_ << connect(ds, &DataSet::rowsAppended, this, [this](int first, int last) {
            // Rows read come after the rows read before, ahead of rows appended since.
            if (!live() || first > rows_)
                return resetAll();
            // With rows_ at 100, first 100 and last 149 add 50 rows.
            beginInsertRows(QModelIndex(), first, last);
            rows_ += last - first + 1;
            endInsertRows();
        });
        links_ << connect(ds, &DataSet::rowInserted, this, [this](int row) {
            if (!live())
                return;
            beginInsertRows(QModelIndex(), row, row);
            ++rows_;
            endInsertRows();
        });
        links_ << connect(ds, &DataSet::rowRemoved, this, [this](int row) {
            // A removal at or past rows_ is of a row the model never showed, so the rows are
            // counted again instead.
            if (!live() || row >= rows_)
                return resetAll();
            beginRemoveRows(QModelIndex(), row, row);
            --rows_;
            endRemoveRows();
        });
        links_ << connect(ds, &DataSet::rowChanged, this, [this](int row) {
            if (live() && row >= 0 && row < rows_ && !cols_.isEmpty())
                emit dataChanged(index(row, 0), index(row, int(cols_.size()) - 1));
        });
        // The data set's moves reach the view through syncSelection.
        links_ << connect(ds, &DataSet::currentRowChanged, this, [this](int) { syncSelection(); });
    }
    resetAll();
}

void TableModel::resolveColumns()
{
    cols_.clear();
    DataSet *ds = live();
    if (!ds)
        return;
    const QStringList names = ds->fieldNames();
    // With no wanted list every field is shown, in the data set's order.
    if (wanted_.isEmpty()) {
        for (int i = 0; i < names.size(); ++i)
            cols_ << i;
        return;
    }
    for (const QString &w : wanted_) {
        // Matched upper-cased, so "name" finds NAME; a name not found keeps -1, which leaves a
        // blank column in its place.
        const int i = int(names.indexOf(w.toUpper()));
        cols_ << i; // -1: shown empty
    }
}

void TableModel::resetAll()
{
    // A data set left to its first use opens before the reset, not inside it (its opening
    // resets the model again).
    if (DataSet *ds = live(); ds && ds->openPending()) {
        ds->Open();
        // Opening already reset the model through dataReset, so a second reset is skipped;
        // otherwise the reset happens here.
        if (live() == ds && !ds->openPending())
            return;
    }
    beginResetModel();
    resolveColumns();
    DataSet *ds = live();
    // Only rows fetched so far; the rest arrive through fetchMore and rowsAppended.
    rows_ = ds ? ds->fetchedRowCount() : 0;
    endResetModel();
    syncSelection();
}

void TableModel::setColumns(const QStringList &fieldNames)
{
    wanted_ = fieldNames;
    resetAll();
}

void TableModel::setColumnTitle(int column, const QString &title)
{
    // Titling column 3 of an empty list adds four entries; an empty title falls back to the field
    // name in headerData.
    while (titles_.size() <= column)
        titles_ << QString();
    titles_[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

bool TableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    setColumnTitle(section, value.toString());
    return true;
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // With a wanted list the column count holds even while no data set is live, keeping the
    // headers; data then returns nothing, as cols_ is empty.
    if (!wanted_.isEmpty())
        return int(wanted_.size());
    return int(cols_.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    DataSet *ds = live();
    if (!ds || !index.isValid() || index.row() >= rows_ || index.column() >= int(cols_.size()))
        return {};
    const int col = cols_[index.column()];
    if (col < 0)
        return {};
    // Blobs show a placeholder, dates and date-times the locale's short form, every other type the
    // data set's text.
    switch (ds->fieldTypeAt(col)) {
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    case FieldType::TextBlob:
        return QStringLiteral("(MEMO)");
    case FieldType::Date: {
        const QVariant v = ds->valueAt(index.row(), col);
        return v.isValid() ? QLocale().toString(v.toDate(), QLocale::ShortFormat) : QString();
    }
    case FieldType::DateTime: {
        const QVariant v = ds->valueAt(index.row(), col);
        return v.isValid() ? QLocale().toString(v.toDateTime(), QLocale::ShortFormat) : QString();
    }
    default:
        return ds->textAt(index.row(), col);
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return {};
    // An explicit title first, then the wanted name as given, then the field's name.
    if (section < titles_.size() && !titles_[section].isEmpty())
        return titles_[section];
    if (!wanted_.isEmpty())
        return section < wanted_.size() ? wanted_[section] : QVariant();
    DataSet *ds = live();
    if (ds && section < ds->FieldCount())
        return ds->fieldNames().value(section);
    return {};
}

bool TableModel::canFetchMore(const QModelIndex &parent) const
{
    DataSet *ds = live();
    // The view asks for more rows while the data set has rows it has not fetched.
    return !parent.isValid() && ds && !ds->allFetched();
}

void TableModel::fetchMore(const QModelIndex &parent)
{
    DataSet *ds = live();
    if (!parent.isValid() && ds)
        ds->fetchMore(); // rowsAppended adds the rows
}

void TableModel::attachView(QTableView *view)
{
    view_ = view;
    view->setModel(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                if (current.isValid())
                    onViewRowChanged(current.row());
            });
    syncSelection();
}

void TableModel::onViewRowChanged(int row)
{
    // Set while the model moves the view itself, so that move is not sent back to the data set.
    if (syncing_)
        return;
    DataSet *ds = live();
    if (!ds || row == ds->currentIndex())
        return;
    // A click in a grid is an event of its own: an error of the move (a failed post of the
    // row being left) is shown, as the program shows every error its handlers do not catch.
    syncing_ = true;
    QString failure;
    try {
        // setRecNo counts from 1: view row 0 is record 1.
        ds->setRecNo(row + 1);
    } catch (const Error &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    syncing_ = false;
    if (!failure.isEmpty()) {
        // The data set did not move, so the view goes back to its current row.
        syncSelection();
        plat::messageBox(failure, QString(), plat::MsgButtons::Ok, plat::MsgIcon::Error);
    }
}

void TableModel::syncSelection()
{
    if (!view_ || !view_->selectionModel() || syncing_)
        return;
    DataSet *ds = live();
    const int row = ds ? ds->currentIndex() : -1;
    syncing_ = true;
    // A current row not among the rows shown, or -1 with no live data set, clears the selection.
    if (row >= 0 && row < rows_) {
        const QModelIndex idx = index(row, 0);
        view_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
        view_->scrollTo(idx);
    } else {
        view_->selectionModel()->clearSelection();
    }
    syncing_ = false;
}

} // namespace plat::db
