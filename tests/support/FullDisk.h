#pragma once
// A small file system that a test can fill to the last byte, to see what the program does
// on a full disk: a tmpfs mounted in a private mount namespace.
//
// A test that needs one starts with Q7_IN_PRIVATE_MOUNT_NAMESPACE(): the first time it runs,
// the macro runs the same test again in a child process under "unshare -rm" (a user and a
// mount namespace of its own, so that mounting needs no privilege and every mount ends with
// the child) and reports the child's result as its own; in the child it goes on with the
// test. Where no private mount namespace can be made, the test runs in place as root (the
// tmpfs is then mounted for everyone and unmounted at its end) or is skipped, saying why.

#include <QString>
#include <gtest/gtest.h>

namespace q7test {

struct MountNamespace {
    bool here = false;  // go on with the test in this process
    QString skip;       // not here: why the test is skipped (empty: the child ran it)
};
MountNamespace EnterPrivateMountNamespace();

// A tmpfs of kib KiB mounted on the folder dir (which must exist) for the object's lifetime.
class SmallFileSystem {
public:
    SmallFileSystem(const QString &dir, int kib);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    // Fills the file system until a write is refused for want of space; room() frees it again.
    void fill();
    void room();

private:
    QString dir_;
    QString error_;
};

} // namespace q7test

#define Q7_IN_PRIVATE_MOUNT_NAMESPACE()                                                                                \
    do {                                                                                                               \
        const q7test::MountNamespace ns_ = q7test::EnterPrivateMountNamespace();                                      \
        if (!ns_.skip.isEmpty())                                                                                       \
            GTEST_SKIP() << ns_.skip.toStdString();                                                                    \
        if (!ns_.here)                                                                                                 \
            return;                                                                                                    \
    } while (false)
