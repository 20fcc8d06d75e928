#pragma once
// Namespaces of a test's own: a mount namespace, where a test mounts a small file system
// (FullDisk.h), or a network namespace, where a test listens on a fixed port of this machine
// (127.0.0.1:3050) without meeting a server that holds it.
//
// A test that needs one starts with Q7_IN_PRIVATE_NAMESPACE(kind): the first time it runs, the
// macro runs the same test again in a child process under "unshare -r" with the namespace (a
// user namespace of its own as well, so that it needs no privilege, and everything the child
// set up ends with it) and reports the child's result as its own; in the child it goes on with
// the test. In a network namespace of its own the loopback interface is brought up first. The
// child has Firebird lock files of its own (FIREBIRD_LOCK). Where no such namespace can be
// made, a mount test runs in place as root (a tmpfs is then mounted for everyone and
// unmounted at its end), a network test runs in place (on the machine's own port), or the
// test is skipped, saying why.

#include <QString>
#include <gtest/gtest.h>

namespace q7test {

enum class PrivateNamespace { Mount, Network };

struct NamespaceRun {
    bool here = false; // go on with the test in this process
    QString skip;      // not here: why the test is skipped (empty: the child ran it)
};
NamespaceRun EnterPrivateNamespace(PrivateNamespace kind);

} // namespace q7test

#define Q7_IN_PRIVATE_NAMESPACE(kind)                                                                                  \
    do {                                                                                                               \
        const q7test::NamespaceRun ns_ = q7test::EnterPrivateNamespace(kind);                                         \
        if (!ns_.skip.isEmpty())                                                                                       \
            GTEST_SKIP() << ns_.skip.toStdString();                                                                    \
        if (!ns_.here)                                                                                                 \
            return;                                                                                                    \
    } while (false)
