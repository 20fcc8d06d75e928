#pragma once
// A small file system that a test can fill to the last byte, to see what the program does
// on a full disk: a tmpfs mounted in a private mount namespace.
//
// A test that needs one starts with Q7_IN_PRIVATE_MOUNT_NAMESPACE(), which runs it in a
// mount namespace of its own (PrivateNamespace.h), as root in place, or skips it.

#include "tests/support/PrivateNamespace.h"

#include <QString>
#include <gtest/gtest.h>

namespace q7test {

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

#define Q7_IN_PRIVATE_MOUNT_NAMESPACE() Q7_IN_PRIVATE_NAMESPACE(q7test::PrivateNamespace::Mount)
