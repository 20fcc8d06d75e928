#include "core/SharedBaseLock.h"

#include "platform/db/Db.h"

namespace {

const QString kOwner = QStringLiteral("SharedBaseLock");

} // namespace

SharedBaseLock::SharedBaseLock() : tr_(std::make_unique<plat::db::Transaction>())
{
    tr_->setObjectName(kOwner);
}

SharedBaseLock::~SharedBaseLock()
{
    release();
}

bool SharedBaseLock::take(plat::db::Database *db)
{
    release();
    tr_->setDefaultDatabase(db);
    try {
        tr_->StartTransaction();
        // The row is there from the table's making; should it be missing, the insert is held
        // as the update would be (another desk's insert meets its key).
        plat::db::execute(db, tr_.get(), kOwner, QStringLiteral("UPDATE OR INSERT INTO SYNC_LOCK (ONE) VALUES (1) MATCHING (ONE)"));
        return true;
    } catch (const plat::db::Error &e) {
        release();
        if (e.inUseByAnother() || e.alreadyThere())
            return false;
        throw;
    }
}

void SharedBaseLock::release()
{
    try {
        tr_->Rollback();
    } catch (const std::exception &) {
        // The attachment is gone (a server that went away): so is what it held.
    }
}

bool SharedBaseLock::held() const
{
    return tr_->InTransaction();
}
