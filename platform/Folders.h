#pragma once
// Per-user folders and the program folder.
//
// The base of the per-user folders is $USERPROFILE when set (kept so that a profile folder
// can be named explicitly, as the program always allowed), else $XDG_DATA_HOME, else
// ~/.local/share. Below it: Vantrel (the maker's folder), Vantrel/Q7 (the program's data)
// and "Vantrel/Commora Base" (the shared client database).

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace plat {

QString profileBase();

struct UserFolders {
    QString dataDir;       // base/Vantrel/Q7
    QString makerDir;      // base/Vantrel
    QString sharedBaseDir; // base/Vantrel/Commora Base
};
UserFolders userFolders();

// The folder of the running executable, without a trailing slash. Tests may point it at
// another folder (the built program folder) with setProgramDir.
QString programDir();
void setProgramDir(const QString &dir);

// Copies src to dst only when dst does not exist; never overwrites, not even a dst that
// appears while the copy is made (another desk's new shared database, a restore): that one
// stays. Answers true when a copy was made. The copy is made through AtomicFile and published
// with commitNew, so a crash or a full disk never leaves half a file at dst. The source's
// permissions travel with it, limited by mask. When the copy fails, *error (when given) says
// why; a dst that exists already or a missing src is no error (false with *error empty).
bool copyIfMissing(const QString &src, const QString &dst, QString *error = nullptr,
                   QFileDevice::Permissions mask = QFileDevice::Permissions(0x7777));

// What a new file written by the program gets unless its writer says otherwise.
inline constexpr QFileDevice::Permissions kNewFilePerms =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Temporary files of this program beside a file: the bytes of a new file before they take
// its name (AtomicFile), a copy of a database being worked on (core/SyncSchema.h). Each is
// named "<file>.q7<kind>-XXXXXX" (kind: lower-case letters; six random letters and digits)
// and is locked by its writer for as long as the writer uses it. A process killed meanwhile
// leaves it behind, perhaps on a share beside a database of client data; removeLeftovers
// takes it away later, from this or another desk, but never one a live writer holds.
//
// The lock is an open file description lock (F_OFD_SETLK) on one byte far beyond any data
// (at 2^62): such locks are kept by every file system that keeps locks for other machines
// (NFS passes them to the server's lock manager, SMB/CIFS to the server's byte-range locks),
// they end with the process that holds them (or with its machine's lease on a share), and
// a byte no one reads or writes is never in the way of the mandatory byte-range locks of an
// SMB server or of the database engine, which locks the whole file with flock. A file system
// that keeps no locks refuses it: the file is then written unlocked, and no clean-up there
// can take the lock either, so none is ever removed. A share mounted with locks kept on each
// machine alone (NFS local_lock, CIFS nobrl) hides one desk's writer from another: a
// clean-up at one desk may then take away a file another desk is still writing. That costs
// no data (every such file is a copy of a file that stays, or the old file after it was
// replaced): the writer's next step finds its file gone and fails, and it tries again later.

// Makes a new temporary file of kind beside path (mode 0600) and takes its lock; answers its
// descriptor (the lock lives as long as this open file description) and *name, or -1 with
// errno set.
int createTemporary(const QString &path, const QString &kind, QString *name);
// Removes the temporary files of every kind beside path whose lock can be taken at once:
// their writers are gone. Answers the names removed.
QStringList removeLeftovers(const QString &path);

// A file written under a temporary name beside path (createTemporary, kind "new") that
// replaces path only when every byte has reached the disk: each write is checked
// (unbuffered), the file is synced and closed with their results checked, then renamed over
// path and the folder synced. A failure at any step (a full disk, a lost device) leaves path
// as it was and says why; the temporary file goes. A symbolic link at path is followed: its
// target is replaced.
class AtomicFile {
public:
    // A new file gets perms; an existing one keeps its own.
    explicit AtomicFile(const QString &path, QFileDevice::Permissions perms = kNewFilePerms);
    ~AtomicFile(); // without commit: path stays as it was
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    bool open();
    bool write(const char *data, qint64 size);
    bool commit();
    // As commit, but path is only made, never replaced: when something is at path by the time
    // the bytes are on the disk, it stays as it is, the bytes go, and the answer is false with
    // errorString() empty. Where the file system cannot rename without replacing, the file
    // gets path as a second name and the temporary name goes. Between the sync and the publish
    // it passes the checkpoint "new file synced" (platform/Checkpoint.h).
    bool commitNew();
    // Why the last step failed.
    QString errorString() const { return error_; }

private:
    bool fail(int code);
    bool sync();
    void release();
    QString path_;
    QString temp_;
    QFileDevice::Permissions perms_;
    int fd_ = -1;
    int held_ = -1; // holds the temporary file's lock from the sync to the publish
    QString error_;
};

// Replaces path with bytes through AtomicFile: after a crash or a failure the file holds
// either the old or the new bytes. On failure answers false and *error (when given) says
// why.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         QFileDevice::Permissions perms = kNewFilePerms);
// Removes path and syncs its folder; true when the file is gone afterwards.
bool removeFileDurably(const QString &path, QString *error = nullptr);
// Makes a rename or removal inside the folder durable.
void syncFolder(const QString &dir);

// Read and write for the owner alone (files that hold a login or a client's data).
inline constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Files the other accounts of a practice share through a group (the shared client database)
// and their folders. A folder passes its group on to what is made in it.
//
// Takes rights of the group and of others (the owner's bits in rights are ignored) from
// path, a file or folder; its owner, its group, the rights not named and the set-group-id and
// sticky bits (a shared folder's) stay. Nothing is written when none of them is set. A
// symbolic link stays as it is: it may lead to something someone else looks after. Answers
// false, with *error, when the rights cannot be taken (path missing or not ours).
bool takeRights(const QString &path, QFileDevice::Permissions rights, QString *error = nullptr);
// Whether dir (a symbolic link is followed) is shared with a group: group-writable or
// set-group-id.
bool sharedWithGroup(const QString &dir);
// Gives a file just made the access its folder calls for. In a folder shared with a group the
// file takes the folder's group, with read and write for its owner and that group (0660).
// Elsewhere, and when the file cannot take that group (the process is no member of it), it is
// for its owner alone (0600): a file is never opened to a group its folder does not name.
// Answers false, with *error, when its rights cannot be set.
bool takeFolderAccess(const QString &file, QString *error = nullptr);

// Creates one folder level when it does not exist; answers whether it exists afterwards.
// A folder created here gets perms when given (empty: the process's default). When it
// cannot be created, *error (when given) says why.
bool ensureDir(const QString &dir, QFileDevice::Permissions perms = {}, QString *error = nullptr);

// A file's identity on the disk (device and inode) as its name stands now; invalid for a
// missing file. Two valid ones are equal only for the same file.
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool valid = false;
    bool operator==(const FileId &o) const { return valid && o.valid && device == o.device && inode == o.inode; }
};
FileId fileIdOf(const QString &path);

} // namespace plat
